/*
 * Checks the shared tooltip window that shows control hints: the hint of the control under a
 * resting mouse appears, labels included, and there is one tool per control with a non-empty hint.
 * The fixture builds a form with a hinted label on a panel and a hinted button. RestOn moves the
 * real cursor and pumps messages until the tooltip reports that control as its current tool.
 */
#include "TestSupport.h"

#include "framework/Button.h"
#include "framework/Form.h"
#include "framework/HintWindow.h"
#include "framework/Label.h"
#include "framework/Panel.h"

#include <commctrl.h>

#include <string>

using namespace fw;

namespace {

class HintWindowTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(nullptr);
        form->SetClientSize(400, 200);
        panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, 400, 120);
        label = new TLabel(form);
        label->SetParent(panel);
        label->SetBounds(20, 20, 100, 20);
        label->SetText("a.txt *");
        label->SetHint("C:\\Texts\\a.txt");
        button = new TButton(form);
        button->SetHint("Reload the file");
        button->SetParent(form);
        button->SetBounds(20, 140, 100, 25);
        button->SetText("Reload");
    }
    void TearDown() override {
        // Moves the cursor off the form so a later test does not start with the mouse over a
        // hinted control.
        SetCursorPos(0, 0);
        form->Free();
        FrameworkTest::TearDown();
    }

    HWND Tips() { return THintWindow::Instance().Handle(); }

    // The mouse comes to rest in the middle of control; the text of the tip
    // that shows then, or "" when none shows.
    std::wstring RestOn(TControl* control) {
        // WM_MOUSEMOVE takes the centre in client coordinates, while SetCursorPos needs it in
        // screen coordinates, hence the converted copy.
        POINT at{control->Width() / 2, control->Height() / 2};
        POINT screen = at;
        ClientToScreen(control->Handle(), &screen);
        SetCursorPos(screen.x, screen.y);
        PostMessageW(control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        HWND tips = Tips();
        TTTOOLINFOW tool{};
        wchar_t text[256] = {};
        bool shown = PumpUntil(
            [&] {
                if (!IsWindowVisible(tips))
                    return false;
                // Reset on every poll; lpszText points at text so the tooltip copies the current
                // tip's text into it.
                tool = TTTOOLINFOW{};
                tool.cbSize = sizeof(tool);
                tool.lpszText = text;
                // Tools are keyed by window handle, so a matching uId means the visible tip
                // belongs to this control and not to one left from an earlier RestOn.
                return SendMessageW(tips, TTM_GETCURRENTTOOLW, 0,
                                    reinterpret_cast<LPARAM>(&tool)) != 0 &&
                       tool.uId == reinterpret_cast<UINT_PTR>(control->Handle());
            },
            3000);
        // After the 3000 limit passes with no matching tip, the result is an empty string.
        return shown ? std::wstring(text) : std::wstring();
    }

    int ToolCount() { return static_cast<int>(SendMessageW(Tips(), TTM_GETTOOLCOUNT, 0, 0)); }

    TForm* form = nullptr;
    TPanel* panel = nullptr;
    TLabel* label = nullptr;
    TButton* button = nullptr;
};

} // namespace

TEST_F(HintWindowTest, TheHintShowsWhereTheMouseRestsLabelsIncluded) {
    form->Show();
    form->SetFocus();
    Pump();
    EXPECT_EQ(RestOn(label), L"C:\\Texts\\a.txt");
    EXPECT_EQ(RestOn(button), L"Reload the file");
    // A hint changed after its tool exists shows with the new text.
    label->SetHint("C:\\Texts\\b.txt");
    EXPECT_EQ(RestOn(label), L"C:\\Texts\\b.txt");
}

TEST_F(HintWindowTest, ToolsComeAndGoWithHintsAndWindows) {
    int before = ToolCount();
    auto* other = new TLabel(form);
    other->SetParent(form);
    // A control gets a tool only once its hint is non-empty; changing the hint or the parent keeps
    // one tool, clearing the hint or freeing the control removes it.
    EXPECT_EQ(ToolCount(), before) << "no hint, no tool";
    other->SetHint("x");
    EXPECT_EQ(ToolCount(), before + 1);
    other->SetHint("y");
    EXPECT_EQ(ToolCount(), before + 1);
    other->SetParent(panel);
    EXPECT_EQ(ToolCount(), before + 1) << "moved to another parent, still one tool";
    other->SetHint("");
    EXPECT_EQ(ToolCount(), before);
    other->SetHint("z");
    other->Free();
    EXPECT_EQ(ToolCount(), before);
    // A label without hint still lets the mouse through to its parent.
    auto* plain = new TLabel(form);
    plain->SetParent(form);
    // A label without a hint is transparent to hit tests, so the mouse reaches its parent; a
    // hinted label answers HTCLIENT and so receives the moves that raise its tip.
    EXPECT_EQ(SendMessageW(plain->Handle(), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_EQ(SendMessageW(label->Handle(), WM_NCHITTEST, 0, 0), HTCLIENT);
}
