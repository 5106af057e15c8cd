/*
 * Tests the menu classes against the Win32 menus they build. Each test adds TMenuItem objects to a
 * form's main menu, changes them through their setters and then reads the real menu state with
 * GetMenuState, GetMenuStringW and GetMenuItemCount, or sends WM_COMMAND to the form the way a
 * click does. The fixture attaches the menu and calls HandleNeeded before any test adds items, so
 * the form's window is there from the start. Every item is created with the form as owner, so
 * freeing the form in TearDown is the only cleanup the tests need.
 */
#include "TestSupport.h"

#include "framework/Form.h"
#include "framework/MainMenu.h"

using namespace fw;

namespace {

class MenuTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(nullptr);
        menu = new TMainMenu(form);
        form->SetMenu(menu);
        form->HandleNeeded();
    }
    void TearDown() override {
        form->Free();
        FrameworkTest::TearDown();
    }
    // Creates an item owned by the form and sets its caption, radio flag and group index before
    // Add, so the item joins its parent with all three already in place. The defaults give a plain
    // item in group 0.
    TMenuItem* Item(TMenuItem* parent, const char* caption, bool radio = false,
                    unsigned char group = 0) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        item->SetRadioItem(radio);
        item->SetGroupIndex(group);
        parent->Add(item);
        return item;
    }
    // The check mark as the Win32 menu shows it.
    static bool MenuChecked(TMenuItem* item) {
        // Looks the item up by command id in its parent's native menu, so the answer comes from
        // Win32 and not from the item's own Checked flag.
        HMENU menu = item->Parent()->Handle();
        return (GetMenuState(menu, item->Command(), MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    static std::wstring MenuText(TMenuItem* item) {
        // The buffer is zeroed, so a failing GetMenuStringW gives an empty string. Texts longer
        // than 127 characters come back cut short.
        wchar_t text[128] = {};
        GetMenuStringW(item->Parent()->Handle(), item->Command(), text, 128, MF_BYCOMMAND);
        return text;
    }

    TForm* form = nullptr;
    TMainMenu* menu = nullptr;
};

} // namespace

// Unix and Windows share group 1 under Format, so checking Windows unchecks Unix. ANSI is in group
// 2, Trailing is in group 1 but is not a radio item, and Elsewhere is in group 1 under another
// parent, so checking Windows leaves all three checked. Checking UTF-8 later clears only ANSI.
TEST_F(MenuTest, RadioItemsAreExclusiveOnlyInTheirGroupAndParent) {
    TMenuItem* format = Item(menu->Items(), "&Format");
    TMenuItem* unix = Item(format, "&Unix", true, 1);
    TMenuItem* windows = Item(format, "&Windows", true, 1);
    TMenuItem* ansi = Item(format, "&ANSI", true, 2);
    TMenuItem* utf8 = Item(format, "UTF-&8", true, 2);
    TMenuItem* trailing = Item(format, "&Trailing", false, 1);
    TMenuItem* other = Item(menu->Items(), "&Other");
    TMenuItem* elsewhere = Item(other, "Elsewhere", true, 1);

    unix->SetChecked(true);
    ansi->SetChecked(true);
    trailing->SetChecked(true);
    elsewhere->SetChecked(true);
    windows->SetChecked(true);
    EXPECT_FALSE(unix->Checked());
    EXPECT_TRUE(windows->Checked());
    EXPECT_TRUE(ansi->Checked()) << "another group";
    EXPECT_TRUE(trailing->Checked()) << "not a radio item";
    EXPECT_TRUE(elsewhere->Checked()) << "another parent";
    utf8->SetChecked(true);
    EXPECT_FALSE(ansi->Checked());
    EXPECT_TRUE(windows->Checked());
    // The native check marks must agree with the objects' Checked values.
    EXPECT_TRUE(MenuChecked(windows));
    EXPECT_FALSE(MenuChecked(unix));
    EXPECT_TRUE(MenuChecked(utf8));
}

TEST_F(MenuTest, AutoCheckRunsBeforeTheClickHandler) {
    TMenuItem* format = Item(menu->Items(), "&Format");
    TMenuItem* unix = Item(format, "&Unix", true, 1);
    TMenuItem* mac = Item(format, "&Mac", true, 1);
    TMenuItem* trailing = Item(format, "&Trailing");
    unix->SetChecked(true);
    mac->SetAutoCheck(true);
    trailing->SetAutoCheck(true);
    bool checkedInHandler = false;
    mac->OnClick = [&](TObject*) { checkedInHandler = mac->Checked() && !unix->Checked(); };
    // A WM_COMMAND carrying the item's command id is what a menu click sends. The handler records
    // the state it sees, which proves that AutoCheck has already moved the check from Unix to Mac.
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(mac->Command(), 0), 0);
    EXPECT_TRUE(checkedInHandler);
    // Trailing is not a radio item, so each command toggles it: the first turns it on and the
    // second turns it off.
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(trailing->Command(), 0), 0);
    EXPECT_TRUE(trailing->Checked());
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(trailing->Command(), 0), 0);
    EXPECT_FALSE(trailing->Checked());
}

TEST_F(MenuTest, ItemsAreAddedRemovedAndShownWithTheirShortCuts) {
    TMenuItem* file = Item(menu->Items(), "&File");
    TMenuItem* recent = Item(file, "O&pen Recent");
    TMenuItem* save = Item(file, "&Save");
    save->SetShortCut(ShortCut('S', ssCtrl));
    TMenuItem* redo = Item(file, "&Redo");
    redo->SetShortCut(ShortCut('Z', ssCtrl | ssShift));
    // The shortcut text follows a tab, and Shift comes before Ctrl in it.
    EXPECT_EQ(MenuText(save), L"&Save\tCtrl+S");
    EXPECT_EQ(MenuText(redo), L"&Redo\tShift+Ctrl+Z");
    EXPECT_EQ(GetMenuItemCount(menu->Handle()), 1);
    EXPECT_EQ(GetMenuItemCount(file->Handle()), 3);

    // Once entries are added, Open Recent becomes a submenu at position 0 of File.
    for (int i = 0; i < 3; ++i) {
        auto* entry = new TMenuItem(form);
        entry->SetCaption("&" + std::to_string(i + 1) + " file.txt");
        entry->SetTag(i);
        recent->Add(entry);
    }
    EXPECT_EQ(GetMenuItemCount(recent->Handle()), 3);
    EXPECT_NE(GetSubMenu(file->Handle(), 0), nullptr);
    recent->Clear();
    EXPECT_EQ(recent->Count(), 0);
    auto* empty = new TMenuItem(form);
    empty->SetCaption("Empty");
    recent->Add(empty);
    // Recent keeps one entry, so disabling it grays its entry at position 0.
    recent->SetEnabled(false);
    EXPECT_TRUE(GetMenuState(file->Handle(), 0, MF_BYPOSITION) & MF_GRAYED);

    // Hidden items leave the menu; separators are separators.
    save->SetVisible(false);
    // Hiding Save leaves Recent and Redo, which is 2 entries. The separator then lands at position
    // 2.
    EXPECT_EQ(GetMenuItemCount(file->Handle()), 2);
    Item(file, "-");
    EXPECT_TRUE(GetMenuState(file->Handle(), 2, MF_BYPOSITION) & MF_SEPARATOR);
    // Freeing an item takes it out of its parent.
    redo->Free();
    // Count still includes the hidden Save (Recent, Save, separator), while the native menu has
    // only Recent and the separator.
    EXPECT_EQ(file->Count(), 3);
    EXPECT_EQ(GetMenuItemCount(file->Handle()), 2);
}

TEST_F(MenuTest, FreeingTheFormFreesMenusInAnyOrder) {
    TMenuItem* file = Item(menu->Items(), "&File");
    TMenuItem* sub = Item(file, "Sub");
    Item(sub, "Leaf");
    // The command id is read before Free because sub is freed together with file.
    UINT command = sub->Command();
    file->Free();
    // Freeing file also freed its child Sub, since Sub's command no longer maps to an item.
    EXPECT_EQ(TMenuItem::FromCommand(command), nullptr);
    // Items can still be added to the menu after part of it was freed.
    Item(Item(menu->Items(), "&Edit"), "Undo");
    // The form frees the menu and the rest at its end (TearDown).
}
