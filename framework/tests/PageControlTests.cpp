/*
 * Tests TPageControl and TTabSheet in a dialog-like form that the fixture builds: a strip with two
 * pages holding their own controls, and OK and Cancel buttons below it. The tests compare the
 * native tab control, queried with TCM_ messages, with the objects, and check where pages sit
 * inside the strip. They also check keyboard navigation with Ctrl+Tab, the arrow keys and Tab, and
 * what happens when a page is freed. OnChange counts changes, so tests can tell switches made from
 * the keyboard, which are counted, from SetActivePage calls, which are not. Keyboard tests skip
 * when ShowAndFocus cannot give the form the focus.
 */
#include "TestSupport.h"

#include "framework/Button.h"
#include "framework/CheckBox.h"
#include "framework/ComboBox.h"
#include "framework/Exception.h"
#include "framework/Form.h"
#include "framework/PageControl.h"
#include "framework/TabSheet.h"

#include <commctrl.h>

#include <string>
#include <vector>

using namespace fw;

namespace {

// An options-like dialog: a page control with two pages ("Main" with two
// check boxes, "Format" with a list and a check box), OK and Cancel below.
class PageControlTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(nullptr);
        form->SetBorderStyle(bsDialog);
        form->SetClientSize(417, 393);
        pages = new TPageControl(form);
        pages->SetParent(form);
        pages->SetBounds(8, 8, 401, 337);
        // Pages are added in order, so Main has index 0 and is shown first.
        mainSheet = pages->AddPage("Main");
        formatSheet = pages->AddPage("Format");
        remember = Make<TCheckBox>(mainSheet, "Remember recent documents", 16);
        discover = Make<TCheckBox>(mainSheet, "Load plug-in information", 40);
        charset = Make<TComboBox>(formatSheet, "", 16);
        trailing = Make<TCheckBox>(formatSheet, "Include trailing newline", 48);
        ok = Make<TButton>(form, "OK", 0);
        ok->SetBounds(248, 360, 75, 25);
        ok->SetDefault(true);
        cancel = Make<TButton>(form, "Cancel", 0);
        cancel->SetBounds(334, 360, 75, 25);
        cancel->SetCancel(true);
        // Every control is owned by the form, so freeing the form in TearDown frees them all.
        pages->OnChange = [this](TObject*) { ++changes; };
    }
    void TearDown() override {
        form->Free();
        FrameworkTest::TearDown();
    }
    template <class T> T* Make(TControl* parent, const char* caption, int top) {
        // Every control gets the same left edge and a 200 by 21 size. Only the top and the parent,
        // a sheet or the form, vary.
        T* control = new T(form);
        control->SetParent(parent);
        control->SetText(caption);
        control->SetBounds(16, top, 200, 21);
        return control;
    }
    // Who has the focus after each of count presses of Tab.
    std::vector<HWND> TabWalk(int count, bool shift = false) {
        std::vector<HWND> seen;
        for (int i = 0; i < count; ++i) {
            // Each press goes to whichever window has the focus now, so the walk follows the focus
            // as it moves.
            PressKey(GetFocus(), VK_TAB, shift);
            seen.push_back(GetFocus());
        }
        return seen;
    }

    TForm* form = nullptr;
    TPageControl* pages = nullptr;
    TTabSheet* mainSheet = nullptr;
    TTabSheet* formatSheet = nullptr;
    TCheckBox* remember = nullptr;
    TCheckBox* discover = nullptr;
    TComboBox* charset = nullptr;
    TCheckBox* trailing = nullptr;
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
    int changes = 0;
};

} // namespace

TEST_F(PageControlTest, TheActivePageShowsInsideTheStripAndTakesTheMouse) {
    form->Show();
    Pump();
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->ActivePage(), mainSheet) << "the first page is shown first";
    EXPECT_TRUE(IsWindowVisible(mainSheet->Handle()));
    EXPECT_FALSE(IsWindowVisible(formatSheet->Handle()));
    EXPECT_EQ(formatSheet->PageIndex(), 1);

    wchar_t text[32] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 32;
    // TCM_GETITEMW reads tab 1's text, and renaming the sheet must change that text.
    SendMessageW(pages->Handle(), TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::wstring(text), L"Format");
    formatSheet->SetText("Formats");
    SendMessageW(pages->Handle(), TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::wstring(text), L"Formats");

    // Inside the strip's frame, below its tabs.
    TRect strip = pages->BoundsRect();
    TRect page = mainSheet->BoundsRect();
    EXPECT_GT(page.Top, strip.Top + 10);
    EXPECT_GE(page.Left, strip.Left);
    EXPECT_LE(page.Right, strip.Right);
    EXPECT_LE(page.Bottom, strip.Bottom);
    POINT inside{page.Left + 200, page.Top + 200};
    ClientToScreen(form->Handle(), &inside);
    EXPECT_EQ(WindowFromPoint(inside), mainSheet->Handle())
        << "the page, not the strip, is under the mouse";

    // From code: no change event; the pages follow the strip.
    pages->SetActivePage(formatSheet);
    EXPECT_TRUE(IsWindowVisible(formatSheet->Handle()));
    EXPECT_FALSE(IsWindowVisible(mainSheet->Handle()));
    EXPECT_EQ(SendMessageW(pages->Handle(), TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(changes, 0);
    pages->SetBounds(20, 30, 380, 300);
    // Moving the strip keeps each page's offset from it, and both pages share one rectangle.
    EXPECT_EQ(formatSheet->Left() - pages->Left(), page.Left - strip.Left);
    EXPECT_EQ(formatSheet->Top() - pages->Top(), page.Top - strip.Top);
    EXPECT_EQ(mainSheet->BoundsRect(), formatSheet->BoundsRect());
    int tabsBelow = formatSheet->Top() - pages->Top();
    pages->Font().SetHeight(-24);
    EXPECT_GT(formatSheet->Top() - pages->Top(), tabsBelow) << "taller tabs push the pages down";
    pages->Hide();
    EXPECT_FALSE(IsWindowVisible(formatSheet->Handle()));
    pages->Show();
    EXPECT_TRUE(IsWindowVisible(formatSheet->Handle()));
    // With two pages, index 2 is out of range.
    EXPECT_THROW(pages->SetActivePageIndex(2), Exception);
}

TEST_F(PageControlTest, CtrlTabSwitchesPagesFromAnywhereInTheForm) {
    if (!ShowAndFocus(form, discover))
        GTEST_SKIP() << "this display does not give windows the focus";
    struct Case {
        TControl* from;
        bool shift;
        TTabSheet* shown;
    };
    // Main starts active. Each press changes the page once: forward from Main to Format, wrapping
    // forward from Format to Main, wrapping backward from Main to Format, and backward again to
    // Main.
    const Case cases[] = {
        {discover, false, formatSheet}, // from a control of the page
        {ok, false, mainSheet},         // from a button below the pages, wrapping round
        {ok, true, formatSheet},        // backwards
        {ok, true, mainSheet},
    };
    int expectedChanges = 0;
    for (const Case& c : cases) {
        c.from->SetFocus();
        PressKey(c.from->Handle(), VK_TAB, c.shift, true);
        EXPECT_EQ(pages->ActivePage(), c.shown) << c.from->Text() << (c.shift ? " shift" : "");
        EXPECT_EQ(changes, ++expectedChanges);
    }
    // The focus does not stay on a hidden page.
    discover->SetFocus();
    // The focused control's page is hidden, so the focus moves to the first control of the newly
    // shown page.
    PressKey(discover->Handle(), VK_TAB, false, true);
    EXPECT_EQ(pages->ActivePage(), formatSheet);
    EXPECT_EQ(GetFocus(), charset->Handle());
}

TEST_F(PageControlTest, ArrowsOnTheFocusedStripSwitchPages) {
    if (!ShowAndFocus(form, pages))
        GTEST_SKIP() << "this display does not give windows the focus";
    // Each arrow key counts as a change, and the focus stays on the strip.
    PressKey(pages->Handle(), VK_RIGHT);
    EXPECT_EQ(pages->ActivePage(), formatSheet);
    EXPECT_EQ(changes, 1);
    PressKey(pages->Handle(), VK_LEFT);
    EXPECT_EQ(pages->ActivePage(), mainSheet);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(GetFocus(), pages->Handle());
}

TEST_F(PageControlTest, TabReachesOnlyTheActivePagesControls) {
    if (!ShowAndFocus(form, pages))
        GTEST_SKIP() << "this display does not give windows the focus";
    // Tab goes from the strip through the active page's controls, then the buttons, and back to
    // the strip. Main's controls are reached and Format's are skipped, and Shift+Tab walks the
    // same cycle backwards.
    std::vector<HWND> expected = {remember->Handle(), discover->Handle(), ok->Handle(),
                                  cancel->Handle(), pages->Handle()};
    EXPECT_EQ(TabWalk(5), expected);
    std::vector<HWND> back = {cancel->Handle(), ok->Handle(), discover->Handle(),
                              remember->Handle(), pages->Handle()};
    EXPECT_EQ(TabWalk(5, true), back);

    // Once Format is active, its controls take the places of Main's in the cycle.
    pages->SetActivePage(formatSheet);
    pages->SetFocus();
    expected = {charset->Handle(), trailing->Handle(), ok->Handle(), cancel->Handle(),
                pages->Handle()};
    EXPECT_EQ(TabWalk(5), expected);
}

TEST_F(PageControlTest, APageFreedLeavesTheStrip) {
    pages->SetActivePage(formatSheet);
    // Freeing the active page removes its tab and makes the remaining page active.
    formatSheet->Free();
    EXPECT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(pages->ActivePage(), mainSheet);
    EXPECT_EQ(SendMessageW(pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 1);
    TPageControl orphan(nullptr);
    // A page control with no owner throws when asked to add a page.
    EXPECT_THROW(orphan.AddPage("x"), Exception);
}
