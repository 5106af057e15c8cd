/*
 * Tests of the standard controls. Each test gets a fresh 400 x 300 form from SetUp, which TearDown
 * frees, and the controls Make creates are owned by that form and never deleted by a test. Most
 * checks look twice: at what the framework reports and at what the system window answers to its
 * own messages. User input is simulated by posting clicks and pumping the queue, or by sending the
 * form the WM_COMMAND notices a child would send. Drawing is checked by copying the screen, or a
 * WM_PRINTCLIENT paint, into a TBitmap and reading its pixels.
 */
#include "TestSupport.h"

#include "framework/Bitmap.h"
#include "framework/Button.h"
#include "framework/CheckBox.h"
#include "framework/ComboBox.h"
#include "framework/Form.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/ListBox.h"
#include "framework/Memo.h"
#include "framework/Panel.h"
#include "framework/RadioButton.h"
#include "framework/SaveDialog.h"
#include "framework/ScrollBox.h"
#include "framework/SpinEdit.h"
#include "framework/StatusBar.h"

#include "tests/support/WindowChecks.h"

#include <commctrl.h>

using namespace fw;

namespace {

class ControlTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(nullptr);
        form->SetClientSize(400, 300);
    }
    void TearDown() override {
        form->Free();
        FrameworkTest::TearDown();
    }
    // The form is always the owner; parent may be another control, such as a panel or group box.
    template <class T> T* Make(TControl* parent) {
        T* control = new T(form);
        control->SetParent(parent);
        return control;
    }
    TForm* form = nullptr;
};

// Asks the window itself for its check state, so a test can see it agrees with the framework's
// Checked().
bool ShownChecked(TControl* c) {
    return SendMessageW(c->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

} // namespace

// a and b share the form; c and d share the panel. Exclusion holds only among siblings of one
// parent.
TEST_F(ControlTest, RadioButtonsAreExclusiveWithinTheirParentAndClickOnChange) {
    auto* a = Make<TRadioButton>(form);
    auto* b = Make<TRadioButton>(form);
    auto* panel = Make<TPanel>(form);
    auto* c = Make<TRadioButton>(panel);
    auto* d = Make<TRadioButton>(panel);
    int clicksA = 0, clicksB = 0, clicksC = 0;
    a->OnClick = [&](TObject*) { ++clicksA; };
    b->OnClick = [&](TObject*) { ++clicksB; };
    c->OnClick = [&](TObject*) { ++clicksC; };

    a->SetChecked(true);
    c->SetChecked(true);
    // Checking c on the panel leaves a checked and its count at 1.
    EXPECT_EQ(clicksA, 1);
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(c->Checked()) << "another parent";
    EXPECT_EQ(clicksA, 1) << "unchecking runs nothing";
    EXPECT_EQ(clicksB, 1);
    b->SetChecked(true);
    EXPECT_EQ(clicksB, 1) << "no change, no click";
    EXPECT_TRUE(ShownChecked(b));
    EXPECT_FALSE(ShownChecked(a));

    // A click by the user goes the same way.
    PostClick(d->Handle());
    // PostClick only queues the input; Pump runs it before the checks.
    Pump();
    EXPECT_TRUE(d->Checked());
    EXPECT_FALSE(c->Checked());
    EXPECT_FALSE(ShownChecked(c));
    EXPECT_TRUE(b->Checked());
    // clicksC is still the 1 from SetChecked(true) above: losing the check to d ran nothing.
    EXPECT_EQ(clicksC, 1);
}

TEST_F(ControlTest, CheckBoxTogglesOnClickAndRunsOnClickForEveryChange) {
    auto* box = Make<TCheckBox>(form);
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    box->SetChecked(true);
    // A second SetChecked(true) changes nothing, so it does not run OnClick.
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(ShownChecked(box));
    PostClick(box->Handle());
    Pump();
    EXPECT_FALSE(box->Checked());
    EXPECT_FALSE(ShownChecked(box));
    // The user's click unchecked the box and counted as the second change.
    EXPECT_EQ(clicks, 2);
}

TEST_F(ControlTest, SpinEditClampsWhatIsTyped) {
    auto* spin = Make<TSpinEdit>(form);
    spin->SetMinValue(1);
    spin->SetMaxValue(64);
    struct Case {
        const char* text;
        int value;
    };
    // With the range 1 to 64, a number above it gives 64 and one below it gives 1. Text that is
    // not a whole number also gives 1: "abc", "", "7x", "3.5" and the overflowing
    // "99999999999999". Spaces around the number and a leading plus are still accepted.
    const Case cases[] = {
        {"10", 10}, {"64", 64},
        {"65", 64}, {"100", 64},
        {"1", 1},   {"0", 1},
        {"-3", 1},  {"abc", 1},
        {"", 1},    {" 7 ", 7},
        {"7x", 1},  {"+12", 12},
        {"3.5", 1}, {"99999999999999", 1},
    };
    for (const Case& c : cases) {
        spin->SetText(c.text);
        EXPECT_EQ(spin->Value(), c.value) << "\"" << c.text << "\"";
    }
    // SetValue clamps the same way and rewrites the text to the clamped value.
    spin->SetValue(100);
    EXPECT_EQ(spin->Text(), "64");
    spin->SetValue(-5);
    EXPECT_EQ(spin->Text(), "1");
    // The arrows keep to the same range.
    HWND arrows = GetWindow(spin->Handle(), GW_CHILD);
    ASSERT_NE(arrows, nullptr);
    int low = 0, high = 0;
    SendMessageW(arrows, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 64);
}

TEST_F(ControlTest, ListBoxItemsAndSelectionBeforeAndAfterItsWindow) {
    // A local list with no owner, filled before it has a window.
    TListBox list(nullptr);
    list.Add("b");
    list.Insert(0, "a");
    list.Add("c");
    list.SetItemIndex(2);
    // The items go b, then a b, then a b c with c selected at 2. Deleting a leaves b c, and the
    // selection follows c to index 1.
    list.Delete(0);
    EXPECT_EQ(list.ItemIndex(), 1);
    // Getting a parent creates the window, which must receive both the items and the selection
    // kept so far.
    list.SetParent(form);
    ASSERT_TRUE(list.HandleAllocated());
    EXPECT_EQ(SendMessageW(list.Handle(), LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.Item(1), "c");
    list.SetItemIndex(5);
    // An index past the end clears the selection instead of failing.
    EXPECT_EQ(list.ItemIndex(), -1);
    int doubleClicks = 0, clicks = 0;
    list.OnDblClick = [&](TObject*) { ++doubleClicks; };
    list.OnClick = [&](TObject*) { ++clicks; };
    // The form receives the notice with the list's handle in lParam and passes it to the list. The
    // control id of 0 is not used for this.
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(0, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(list.Handle()));
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list.Handle()));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(clicks, 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(SendMessageW(list.Handle(), LB_GETCOUNT, 0, 0), 0);
    // Takes the list off the form before the local list is destroyed at the end of the test, ahead
    // of TearDown.
    list.SetParent(nullptr);
}

TEST_F(ControlTest, DropDownListAllowsNoSelectionAndReportsChanges) {
    auto* combo = Make<TComboBox>(form);
    for (const char* s : {"(Unassigned)", "Reload file", "Time/Date"})
        combo->Add(s);
    combo->SetItemIndex(2);
    EXPECT_EQ(combo->ItemIndex(), 2);
    // Index 7 is past the three items, so it leaves no selection.
    combo->SetItemIndex(7);
    EXPECT_EQ(combo->ItemIndex(), -1);
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    // Setting the index from code does not run OnChange; only the CBN_SELCHANGE notice below does.
    combo->SetItemIndex(1);
    EXPECT_EQ(changes, 0) << "only the user's choice is a change";
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo->Handle()));
    EXPECT_EQ(changes, 1);
    // The closed box keeps the height the system gives it; the list drops
    // below it.
    EXPECT_LT(combo->Height(), 40);
}

TEST_F(ControlTest, AlignAndAnchorsFollowTheParentsSize) {
    auto* status = Make<TStatusBar>(form);
    auto* client = Make<TPanel>(form);
    client->SetAlign(alClient);
    auto* busy = Make<TPanel>(form);
    // Puts busy 32 pixels from the right edge: left = 400 - 32 - 185 = 183.
    busy->SetBounds(400 - 32 - 185, 16, 185, 41);
    busy->SetAnchors(akTop | akRight);
    auto* stretch = Make<TPanel>(form);
    stretch->SetBounds(8, 100, 400 - 16, 24);
    stretch->SetAnchors(akLeft | akTop | akRight);
    auto* corner = Make<TPanel>(form);
    // Puts corner 50 pixels from the right (400 - 350) and 30 from the bottom (300 - 270).
    corner->SetBounds(300, 250, 50, 20);
    corner->SetAnchors(akRight | akBottom);

    int h = status->Height();
    // The status bar sits at the bottom and takes its own height h. The alClient panel fills what
    // is left above it.
    EXPECT_EQ(status->BoundsRect(), TRect(0, 300 - h, 400, 300));
    EXPECT_EQ(client->BoundsRect(), TRect(0, 0, 400, 300 - h));
    form->SetClientSize(600, 450);
    EXPECT_EQ(status->BoundsRect(), TRect(0, 450 - h, 600, 450));
    EXPECT_EQ(client->BoundsRect(), TRect(0, 0, 600, 450 - h));
    // At width 600, busy keeps 32 pixels to the right: 600 - 32 - 185 = 383.
    EXPECT_EQ(busy->Left(), 600 - 32 - 185);
    EXPECT_EQ(busy->Top(), 16);
    // Anchored on both sides, stretch keeps 8-pixel margins, so its width is 600 - 16 = 584.
    EXPECT_EQ(stretch->Width(), 600 - 16);
    // corner keeps its distances, 50 from the right and 30 from the bottom: left 600 - 50 - 50 =
    // 500, top 450 - 30 - 20 = 400.
    EXPECT_EQ(corner->BoundsRect(), TRect(500, 400, 550, 420));
    // A hidden aligned control gives its room back.
    status->Hide();
    EXPECT_EQ(client->Height(), 450);
}

TEST_F(ControlTest, StatusBarShowsItsPanels) {
    auto* status = Make<TStatusBar>(form);
    status->AddPanel(240, "Line: 1      Char: 0      Col: 0");
    status->AddPanel(200);
    // The panel text is converted to wide characters on its way to the window, so the narrow byte
    // 0x80 comes back as the character expected below.
    status->SetPanelText(1, "UTF-8 \x80");
    wchar_t text[64] = {};
    SendMessageW(status->Handle(), SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"UTF-8 \u20AC");
    int edges[4] = {};
    // Two panels mean two parts. The first edge is the first panel's width. The last part is -1,
    // which makes it run to the bar's right end.
    EXPECT_EQ(SendMessageW(status->Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
    EXPECT_EQ(edges[0], 240);
    EXPECT_EQ(edges[1], -1);
    EXPECT_EQ(status->PanelText(0), "Line: 1      Char: 0      Col: 0");
}

TEST_F(ControlTest, AStatusBarGrownOrShrunkShowsItsSizeGripOnlyAtItsNewEdge) {
    // A sizeable form makes the status bar draw a size grip at its right end.
    form->SetBorderStyle(bsSizeable);
    auto* status = Make<TStatusBar>(form);
    status->AddPanel(120, "Line: 1");
    status->AddPanel(100);
    form->SetClientSize(300, 200);
    form->Show();
    Pump();
    // The bar's pixels as they are on the screen now.
    auto screen = [&] {
        TBitmap shot;
        shot.SetSize(status->Width(), status->Height());
        HDC dc = GetDC(status->Handle());
        BitBlt(shot.Canvas()->Handle(), 0, 0, status->Width(), status->Height(), dc, 0, 0, SRCCOPY);
        ReleaseDC(status->Handle(), dc);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < status->Height(); ++y)
            for (int x = 0; x < status->Width(); ++x)
                pixels.push_back(shot.Canvas()->Pixel(x, y));
        return pixels;
    };
    // A drag passes through several widths, growing and shrinking.
    for (int width : {340, 380, 420, 360, 440}) {
        form->SetClientSize(width, 200);
        UpdateWindow(form->Handle());
        Pump();
        const std::vector<std::uint32_t> shown = screen();
        RedrawWindow(status->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump();
        EXPECT_TRUE(shown == screen()) << "at " << width << ", the bar differs from a fresh paint";
    }
}

TEST_F(ControlTest, LabelsFitTheirText) {
    auto* label = Make<TLabel>(form);
    label->SetText("Recent");
    int shortWidth = label->Width();
    // Setting the text sizes the label to fit it; a longer text makes it wider.
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(label->Height(), 0);
    label->SetText("Recent Documents:");
    EXPECT_GT(label->Width(), shortWidth);
    auto* wrapped = Make<TLabel>(form);
    wrapped->SetWordWrap(true);
    // The height of 10 given here is replaced: a wrapping label keeps its width and fits its
    // height to the text.
    wrapped->SetBounds(0, 0, 120, 10);
    wrapped->SetText("x");
    int oneLine = wrapped->Height();
    wrapped->SetText("The following files have been modified outside of Quillbox. Please select "
                     "what you would like do to with the corresponding documents:");
    // At 120 pixels wide the long text wraps onto more than two lines, while the width stays
    // fixed.
    EXPECT_GT(wrapped->Height(), 2 * oneLine);
    EXPECT_EQ(wrapped->Width(), 120);
}

TEST_F(ControlTest, LabelsHoldEveryPixelTheirTextPaints) {
    // Liberation Sans at 11 pixels draws long lines a few pixels past the
    // width GDI measures for them (it stands in for Tahoma where Wine's own
    // fonts are missing): the labels must still show their last letters.
    form->Font().SetName("Liberation Sans");
    form->Font().SetHeight(-11);
    const char* texts[] = {
        "If you continue, you will lose changes to the following unsaved files:",
        "Reflow.dll",
        "The following files have been modified outside of Quillbox.",
    };
    int y = 0;
    for (const char* text : texts) {
        auto* label = Make<TLabel>(form);
        label->SetTop(y);
        label->SetText(text);
        // Labels are 20 pixels apart, so none overlaps another.
        y += 20;
    }
    auto* wrapped = Make<TLabel>(form);
    wrapped->SetWordWrap(true);
    wrapped->SetBounds(0, y, 180, 10);
    wrapped->SetText(texts[0]);
    form->Show();
    Pump();
    // Each entry describes one label whose painted text runs past its bounds. They are joined into
    // the failure message.
    const std::vector<std::wstring> faults = testsupport::ClippedLabels(form->Handle());
    std::wstring all;
    for (const std::wstring& fault : faults)
        all += fault + L"\n";
    EXPECT_TRUE(faults.empty()) << std::string(all.begin(), all.end());
}

TEST_F(ControlTest, ScrollBoxScrollsItsChildren) {
    auto* box = Make<TScrollBox>(form);
    box->SetBounds(0, 0, 200, 100);
    std::vector<TPanel*> rows;
    for (int i = 0; i < 10; ++i) {
        auto* row = Make<TPanel>(box);
        // Ten rows of 24 pixels reach down 240 pixels, more than the box's 100.
        row->SetBounds(0, 24 * i, 150, 24);
        rows.push_back(row);
    }
    SCROLLINFO si{sizeof(si), SIF_ALL};
    GetScrollInfo(box->Handle(), SB_VERT, &si);
    // The range is in pixels, 0 to 239 for 240 pixels of rows. The page is the visible client
    // height.
    EXPECT_EQ(si.nMax, 239);
    EXPECT_EQ(si.nPage, static_cast<UINT>(box->ClientHeight()));
    SendMessageW(box->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    int moved = box->VertScrollPosition();
    EXPECT_GT(moved, 0);
    // Rows move up by exactly the scroll position.
    EXPECT_EQ(rows[0]->Top(), -moved);
    box->ScrollTo(10000);
    // ScrollTo clamps the position to the last full page, so the bottom of the tenth row meets the
    // bottom of the client area.
    EXPECT_EQ(box->VertScrollPosition(), 240 - box->ClientHeight());
    EXPECT_EQ(rows[9]->Top() + 24, box->ClientHeight());
    // Fewer rows: the position comes back into range.
    for (int i = 9; i >= 2; --i)
        rows[static_cast<size_t>(i)]->Free();
    // Two rows of 24 reach only 48 pixels, which fit in the box, so the position returns to 0.
    EXPECT_EQ(box->VertScrollPosition(), 0);
    EXPECT_EQ(rows[0]->Top(), 0);
}

TEST_F(ControlTest, ScrollBoxShowsItsBarOnlyWhileTheChildrenReachBelowIt) {
    auto* box = Make<TScrollBox>(form);
    box->SetBounds(0, 0, 200, 100);
    int resizes = 0;
    box->OnResize = [&](TObject*) { ++resizes; };
    auto hasBar = [&] { return (GetWindowLongW(box->Handle(), GWL_STYLE) & WS_VSCROLL) != 0; };
    std::vector<TPanel*> rows;
    for (int i = 0; i < 2; ++i) {
        rows.push_back(Make<TPanel>(box));
        rows.back()->SetBounds(0, 24 * i, 150, 24);
    }
    // Two rows reach 48 pixels, less than the box's height, so there is no bar.
    EXPECT_FALSE(hasBar()) << "two rows fit";
    const int wide = box->ClientWidth();
    for (int i = 2; i < 10; ++i) {
        rows.push_back(Make<TPanel>(box));
        rows.back()->SetBounds(0, 24 * i, 150, 24);
    }
    EXPECT_TRUE(hasBar());
    // Adding the vertical bar narrows the client area, and the box runs OnResize for that change.
    EXPECT_LT(box->ClientWidth(), wide) << "the bar takes its width from the client area";
    EXPECT_GT(resizes, 0) << "and says so";
    for (int i = 9; i >= 2; --i)
        rows[static_cast<size_t>(i)]->Free();
    EXPECT_FALSE(hasBar());
    // Once the rows fit again, the bar goes and the client area regains its full width.
    EXPECT_EQ(wide, box->ClientWidth());
}

TEST_F(ControlTest, GroupBoxHoldsControlsThatStillReportToTheirOwners) {
    auto* group = Make<TGroupBox>(form);
    group->SetText("Default format:");
    auto* box = Make<TCheckBox>(group);
    // The check box's window is a child of the group box's window. The click still toggles it,
    // though the box's notices now go to the group box and not to the form.
    EXPECT_EQ(GetParent(box->Handle()), group->Handle());
    PostClick(box->Handle());
    Pump();
    EXPECT_TRUE(box->Checked());
}

TEST_F(ControlTest, ParentFontReachesTheChildrenUntilTheyChangeTheirOwn) {
    form->Font().SetName("Arial");
    form->Font().SetHeight(-13);
    auto* label = Make<TLabel>(form);
    // A new label takes the parent's font and stays marked ParentFont.
    EXPECT_EQ(label->Font().Name(), "Arial");
    EXPECT_TRUE(label->ParentFont());
    form->Font().SetHeight(-20);
    EXPECT_EQ(label->Font().Height(), -20);
    // The window uses the very font handle the framework reports.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(label->Handle(), WM_GETFONT, 0, 0)),
              label->Font().Handle());
    // Changing the label's own font ends the inheritance: the form's later height of -11 leaves
    // the label at -20.
    label->Font().SetName("Courier New");
    EXPECT_FALSE(label->ParentFont());
    form->Font().SetHeight(-11);
    EXPECT_EQ(label->Font().Height(), -20);
}

TEST_F(ControlTest, PictureButtonDrawsItsBitmap) {
    // The button draws the picture from a DC of its own, which works only
    // while the bitmap is not held by its canvas. Drawing on the canvas
    // after the picture is set, then setting it again, shows the new one.
    TBitmap picture;
    picture.SetSize(40, 20);
    picture.Canvas()->Brush().SetColor(clRed);
    picture.Canvas()->FillRect(TRect(0, 0, 40, 20));
    auto* button = Make<TButton>(form);
    button->SetBounds(0, 0, 80, 40);
    button->SetGlyph(&picture);
    // Paints the button's client area into an 80 x 40 bitmap. The pixel at (40, 20) is its centre,
    // inside the centred 40 x 20 picture, which covers 20 to 60 by 10 to 30.
    auto centre = [&] {
        TBitmap shot;
        shot.SetSize(80, 40);
        SendMessageW(button->Handle(), WM_PRINTCLIENT,
                     reinterpret_cast<WPARAM>(shot.Canvas()->Handle()), PRF_CLIENT);
        return shot.Canvas()->Pixel(40, 20);
    };
    EXPECT_EQ(centre(), ColorToRGB(clRed));
    picture.Canvas()->Brush().SetColor(clBlue);
    picture.Canvas()->FillRect(TRect(0, 0, 40, 20));
    button->SetGlyph(&picture);
    EXPECT_EQ(centre(), ColorToRGB(clBlue));
}

TEST_F(ControlTest, AMaskedPictureShowsTheFaceAroundItAndGreysOnlyItsShapeWhenDisabled) {
    // A black 8 x 8 square in the middle of a 16 x 16 face-coloured picture.
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.Canvas()->Brush().SetColor(clBtnFace);
    picture.Canvas()->FillRect(TRect(0, 0, 16, 16));
    picture.Canvas()->Brush().SetColor(clBlack);
    picture.Canvas()->FillRect(TRect(4, 4, 12, 12));
    auto* button = Make<TButton>(form);
    button->SetBounds(0, 0, 28, 28);
    button->SetMaskedGlyph(&picture, clBtnFace);
    form->Show();
    Pump();
    // The button as it paints, and where the picture lies on it: centred.
    TBitmap shot;
    auto paint = [&] {
        shot.SetSize(28, 28);
        SendMessageW(button->Handle(), WM_PRINTCLIENT,
                     reinterpret_cast<WPARAM>(shot.Canvas()->Handle()), PRF_CLIENT);
    };
    const std::uint32_t face = ColorToRGB(clBtnFace);
    // Both offsets are (28 - 16) / 2 = 6, so the square covers 10 to 17 in x and y. (14, 14) is
    // inside it and (7, 7) is on the face around it.
    const int x0 = (28 - 16) / 2, y0 = (28 - 16) / 2;
    paint();
    EXPECT_EQ(ColorToRGB(clBlack), shot.Canvas()->Pixel(x0 + 8, y0 + 8)) << "the square";
    EXPECT_EQ(face, shot.Canvas()->Pixel(x0 + 1, y0 + 1)) << "the face around it";

    button->SetEnabled(false);
    paint();
    EXPECT_EQ(face, shot.Canvas()->Pixel(x0 + 1, y0 + 1))
        << "no grey square: the face around the shape stays";
    // (20, 20) is in the picture's face-coloured border, just past the square.
    EXPECT_EQ(face, shot.Canvas()->Pixel(x0 + 14, y0 + 14));
    int shape = 0;
    // Counts the pixels of the square that are neither face colour nor 0 (black). More than 32 of
    // its 64 pixels must be greyed.
    for (int y = y0 + 4; y < y0 + 12; ++y)
        for (int x = x0 + 4; x < x0 + 12; ++x)
            if (shot.Canvas()->Pixel(x, y) != face && shot.Canvas()->Pixel(x, y) != 0)
                ++shape;
    EXPECT_GT(shape, 32) << "the square, greyed";
}

TEST_F(ControlTest, PictureButtonsAndMemos) {
    TBitmap picture;
    picture.SetSize(32, 32);
    auto* button = Make<TButton>(form);
    button->SetGlyph(&picture);
    EXPECT_TRUE(GetWindowLongW(button->Handle(), GWL_STYLE) & BS_BITMAP);
    EXPECT_EQ(
        reinterpret_cast<HBITMAP>(SendMessageW(button->Handle(), BM_GETIMAGE, IMAGE_BITMAP, 0)),
        picture.Handle());
    // Removes the picture from the button before the local bitmap is destroyed at the end of the
    // test.
    button->SetGlyph(nullptr);

    auto* memo = Make<TMemo>(form);
    memo->SetText("one\r\ntwo");
    EXPECT_EQ(memo->Text(), "one\r\ntwo");
    EXPECT_TRUE(GetWindowLongW(memo->Handle(), GWL_STYLE) & ES_MULTILINE);
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    // Inserts "x" at the caret as an edit the user could undo. The handler was set after SetText,
    // so this is the only change it counts.
    SendMessageW(memo->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"x"));
    EXPECT_EQ(changes, 1);
}

TEST_F(ControlTest, MemoShowsAWholeScrollBarOnlyWhileItsLinesDoNotFit) {
    auto* memo = Make<TMemo>(form);
    memo->SetBorder(false);
    memo->SetReadOnly(true);
    // A borderless, read-only memo 56 pixels high, so only a few lines fit.
    memo->SetBounds(0, 0, 196, 56);
    form->Show();
    Pump();
    HWND window = memo->Handle();
    auto hasBar = [&] { return (GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0; };
    auto bar = [&] {
        SCROLLINFO info{sizeof(info), SIF_ALL};
        GetScrollInfo(window, SB_VERT, &info);
        return info;
    };
    auto first = [&] {
        return static_cast<int>(SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0));
    };

    memo->SetText("Breaks up long lines to make a document easier to read.");
    EXPECT_FALSE(hasBar()) << "two lines fit";

    std::string lines;
    for (int i = 0; i < 12; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    // Twelve "line i" lines, each ending in a line break, then "end": 13 lines.
    memo->SetText(lines + "end");
    ASSERT_TRUE(hasBar());
    const int count = static_cast<int>(SendMessageW(window, EM_GETLINECOUNT, 0, 0));
    EXPECT_EQ(13, count);
    SCROLLINFO info = bar();
    EXPECT_EQ(0, info.nMin);
    // The bar counts lines, 0 to 12 here. Its page is the number of lines that are visible.
    EXPECT_EQ(count - 1, info.nMax);
    EXPECT_GT(info.nPage, 0u);
    EXPECT_LT(static_cast<int>(info.nPage), count) << "a track with a thumb, not two arrows";
    EXPECT_EQ(0, info.nPos);

    SendMessageW(window, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(1, first());
    EXPECT_EQ(1, bar().nPos);
    SendMessageW(window, WM_VSCROLL, SB_BOTTOM, 0);
    // At the bottom, the position is the line count minus one page. It equals the first visible
    // line.
    EXPECT_EQ(count - static_cast<int>(info.nPage), bar().nPos);
    EXPECT_EQ(bar().nPos, first());

    memo->SetText("short");
    // Text that fits removes the bar and scrolls back to the first line.
    EXPECT_FALSE(hasBar());
    EXPECT_EQ(0, first());
}

TEST(SaveDialog, FilterBecomesPairsOfNulTerminatedTexts) {
    // Each | becomes a nul and one more nul ends the list: 18 + 1 + 5 + 1 + 15 + 1 + 3 + 1 + 1 =
    // 46 characters.
    EXPECT_EQ(DialogFilter("Text files (*.txt)|*.txt|All files (*.*)|*.*"),
              std::wstring(L"Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0\0", 46));
}

TEST(SaveDialog, TestsAnswerInPlaceOfTheDialog) {
    TSaveDialog dialog(nullptr);
    dialog.SetFileName(L"C:\\old.txt");
    dialog.SetDefaultExt("txt");
    // The handler runs instead of the system dialog. It sees the file name set before Execute, and
    // its return value becomes Execute's result.
    TSaveDialog::SetExecuteHandler([](TSaveDialog& d) {
        EXPECT_EQ(d.FileName(), L"C:\\old.txt");
        d.SetFileName(L"C:\\new\u4E2D.txt");
        return true;
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), L"C:\\new\u4E2D.txt");
    // The handler is static, so it is cleared here; otherwise it would answer for later tests.
    TSaveDialog::SetExecuteHandler(nullptr);
}
