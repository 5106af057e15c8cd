// The picture button of the welcome window: it clicks on a press and
// release inside it, never on a release outside, paints its picture, and
// never takes the keyboard focus from the control that has it.
#include "TestSupport.h"

#include "framework/Canvas.h"
#include "framework/Edit.h"
#include "framework/Form.h"
#include "framework/SpeedButton.h"

using namespace fw;

namespace {

class SpeedButtonTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(nullptr);
        form->SetClientSize(300, 200);
        edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(100, 10, 150, 24);
        button = new TSpeedButton(form);
        button->SetParent(form);
        button->SetBounds(10, 10, 49, 49);
        button->OnClick = [this](TObject*) { ++clicks; };
        button->OnDrawGlyph = [this](TCanvas& canvas, const TRect& rect) {
            ++glyphPaints;
            canvas.Brush().SetColor(clRed);
            canvas.FillRect(rect);
        };
        form->Show();
        edit->SetFocus();
        Pump();
    }
    void TearDown() override {
        form->Free();
        FrameworkTest::TearDown();
    }
    void Mouse(UINT msg, int x, int y) {
        SendMessageW(button->Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    }

    TForm* form = nullptr;
    TEdit* edit = nullptr;
    TSpeedButton* button = nullptr;
    int clicks = 0;
    int glyphPaints = 0;
};

} // namespace

TEST_F(SpeedButtonTest, ClicksOnlyOnAPressAndReleaseInside) {
    struct SCase {
        int DownX, DownY, UpX, UpY, Clicks;
    } cases[] = {
        {5, 5, 40, 40, 1}, // inside, inside
        {5, 5, 80, 40, 0}, // released beside it
        {5, 5, 20, -3, 0}, // released above it
        {48, 48, 0, 0, 1}, // the corners count
    };
    for (const SCase& c : cases) {
        clicks = 0;
        Mouse(WM_LBUTTONDOWN, c.DownX, c.DownY);
        EXPECT_TRUE(button->Pressed());
        Mouse(WM_MOUSEMOVE, c.UpX, c.UpY);
        Mouse(WM_LBUTTONUP, c.UpX, c.UpY);
        EXPECT_FALSE(button->Pressed());
        EXPECT_EQ(c.Clicks, clicks) << c.UpX << "," << c.UpY;
    }
    // A release without a press first is no click.
    clicks = 0;
    Mouse(WM_LBUTTONUP, 10, 10);
    EXPECT_EQ(0, clicks);
}

TEST_F(SpeedButtonTest, TheFocusStaysWhereItWas) {
    ASSERT_EQ(edit->Handle(), GetFocus());
    EXPECT_FALSE(button->CanFocus());
    EXPECT_FALSE(button->TabStop());
    Mouse(WM_LBUTTONDOWN, 10, 10);
    Mouse(WM_LBUTTONUP, 10, 10);
    Pump();
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(edit->Handle(), GetFocus());
}

TEST_F(SpeedButtonTest, PaintsItsPicture) {
    button->Repaint();
    Pump();
    EXPECT_GT(glyphPaints, 0);
    HDC dc = GetDC(button->Handle());
    COLORREF centre = GetPixel(dc, 24, 24);
    ReleaseDC(button->Handle(), dc);
    EXPECT_EQ(RGB(255, 0, 0), centre);
}
