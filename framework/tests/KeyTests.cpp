/*
 * Checks how key presses are routed on a form. Menu short-cuts are served before the focused
 * control and take the key, Enter and Esc go to the default and cancel buttons, key preview lets
 * the form see and swallow keys first, Alt with a mnemonic clicks a button, and Tab moves the
 * focus. Each test sends keys through PressKey or posted messages into the fixture's form and
 * checks what the handlers recorded.
 */
#include "TestSupport.h"

#include "framework/Button.h"
#include "framework/Edit.h"
#include "framework/Form.h"
#include "framework/ListBox.h"
#include "framework/MainMenu.h"

using namespace fw;

namespace {

// A form with a menu (File > New Ctrl+N, Edit > Time/Date F5), an edit, a
// list box, an OK button (default) and a Cancel button (cancel).
class KeyTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(nullptr);
        // The menu and every item are owned by the form, so Free in TearDown deletes them.
        auto* menu = new TMainMenu(form);
        fileMenu = AddItem(menu->Items(), "&File");
        newItem = AddItem(fileMenu, "&New");
        newItem->SetShortCut(ShortCut('N', ssCtrl));
        newItem->OnClick = [this](TObject*) { ++newClicks; };
        editMenu = AddItem(menu->Items(), "&Edit");
        timeItem = AddItem(editMenu, "Time/&Date");
        timeItem->SetShortCut(ShortCut(VK_F5, 0));
        timeItem->OnClick = [this](TObject*) { ++timeClicks; };
        form->SetMenu(menu);
        form->SetClientSize(300, 200);

        edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 120, 21);
        // Records each key that reaches the edit, so a test can tell whether a short-cut left the
        // key to the control.
        edit->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { editKeys.push_back(key); };
        list = new TListBox(form);
        list->SetParent(form);
        list->SetBounds(10, 40, 120, 80);
        list->Add("one");
        list->Add("two");
        // Records characters, not key codes: Enter shows up here as 13.
        list->OnKeyPress = [this](TObject*, wchar_t& key) { listChars.push_back(key); };
        ok = new TButton(form);
        ok->SetParent(form);
        ok->SetBounds(150, 150, 60, 25);
        ok->SetCaption("&OK");
        ok->SetDefault(true);
        ok->OnClick = [this](TObject*) { ++okClicks; };
        cancel = new TButton(form);
        cancel->SetParent(form);
        cancel->SetBounds(220, 150, 60, 25);
        cancel->SetCaption("Cancel");
        cancel->SetCancel(true);
        cancel->OnClick = [this](TObject*) { ++cancelClicks; };
        form->Show();
        // Shown and pumped first so the windows exist before any key is sent.
        Pump();
    }
    void TearDown() override {
        form->Free();
        FrameworkTest::TearDown();
    }
    TMenuItem* AddItem(TMenuItem* parent, const char* caption) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }

    TForm* form = nullptr;
    // Left uninitialised here; SetUp assigns them all before any test body runs.
    TMenuItem *fileMenu, *newItem, *editMenu, *timeItem;
    TEdit* edit;
    TListBox* list;
    TButton *ok, *cancel;
    int newClicks = 0, timeClicks = 0, okClicks = 0, cancelClicks = 0;
    std::vector<WORD> editKeys;
    std::vector<wchar_t> listChars;
};

} // namespace

TEST_F(KeyTest, MenuShortCutFiresBeforeTheFocusedControlAndTakesTheKey) {
    // The last flag adds Ctrl, matching newItem's short-cut; the menu takes the key, so the edit's
    // handler never sees it.
    PressKey(edit->Handle(), 'N', false, true);
    EXPECT_EQ(newClicks, 1);
    EXPECT_TRUE(editKeys.empty());
    PressKey(edit->Handle(), VK_F5);
    EXPECT_EQ(timeClicks, 1);
    EXPECT_TRUE(editKeys.empty());
    // Without the modifier the key is the control's.
    PressKey(edit->Handle(), 'N');
    EXPECT_EQ(newClicks, 1);
    EXPECT_EQ(editKeys, std::vector<WORD>{'N'});
}

TEST_F(KeyTest, ShortCutsOfDisabledItemsOrParentsDoNotFireAndLeaveTheKey) {
    newItem->SetEnabled(false);
    // A disabled item's short-cut passes the key on, so the edit records it: one key here, two
    // after the disabled parent below.
    PressKey(edit->Handle(), 'N', false, true);
    EXPECT_EQ(newClicks, 0);
    EXPECT_EQ(editKeys.size(), 1u);
    newItem->SetEnabled(true);
    fileMenu->SetEnabled(false);
    PressKey(edit->Handle(), 'N', false, true);
    EXPECT_EQ(newClicks, 0);
    EXPECT_EQ(editKeys.size(), 2u);
    fileMenu->SetEnabled(true);
    PressKey(edit->Handle(), 'N', false, true);
    EXPECT_EQ(newClicks, 1);
    // A removed short-cut no longer fires.
    timeItem->SetShortCut(0);
    PressKey(edit->Handle(), VK_F5);
    EXPECT_EQ(timeClicks, 0);
}

TEST_F(KeyTest, EnterClicksTheDefaultButtonAndEscTheCancelButton) {
    // Enter in the edit clicks the default button and Esc the cancel button, though neither has
    // the focus.
    PressKey(edit->Handle(), VK_RETURN);
    EXPECT_EQ(okClicks, 1);
    PressKey(edit->Handle(), VK_ESCAPE);
    EXPECT_EQ(cancelClicks, 1);
    // Enter on a focused button clicks that button.
    PressKey(cancel->Handle(), VK_RETURN);
    EXPECT_EQ(cancelClicks, 2);
    EXPECT_EQ(okClicks, 1);
    // A disabled default button is not clicked.
    ok->SetEnabled(false);
    PressKey(edit->Handle(), VK_RETURN);
    EXPECT_EQ(okClicks, 1);
}

TEST_F(KeyTest, EnterReachesTheListBoxOnAFormWithADefaultButton) {
    // The list box receives Enter as character 13 rather than the form clicking OK.
    PressKey(list->Handle(), VK_RETURN);
    EXPECT_EQ(okClicks, 0);
    EXPECT_EQ(listChars, std::vector<wchar_t>{13});
}

TEST_F(KeyTest, KeyPreviewSeesCharactersFirstAndCanTakeThem) {
    form->SetKeyPreview(true);
    std::vector<wchar_t> seen;
    form->OnKeyPress = [&](TObject*, wchar_t& key) {
        seen.push_back(key);
        // Setting the key to 0 in preview swallows it, so the list box never gets the q.
        if (key == L'q')
            key = 0;
    };
    // An lParam of 1 is a repeat count of one.
    PostMessageW(list->Handle(), WM_CHAR, L'q', 1);
    PostMessageW(list->Handle(), WM_CHAR, L'x', 1);
    Pump();
    EXPECT_EQ(seen, (std::vector<wchar_t>{L'q', L'x'}));
    EXPECT_EQ(listChars, std::vector<wchar_t>{L'x'});
    // Key-down preview.
    form->OnKeyDown = [](TObject*, WORD& key, TShiftState) {
        // Key downs follow the same rule: F7 is cleared in preview and only F8 reaches the edit.
        if (key == VK_F7)
            key = 0;
    };
    PressKey(edit->Handle(), VK_F7);
    PressKey(edit->Handle(), VK_F8);
    EXPECT_EQ(editKeys, std::vector<WORD>{VK_F8});
    // Without key preview the form hears nothing.
    form->SetKeyPreview(false);
    PostMessageW(list->Handle(), WM_CHAR, L'q', 1);
    Pump();
    // The count stays at two, and this q now reaches the list box.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(listChars.back(), L'q');
}

TEST_F(KeyTest, AltAndTheMnemonicClicksTheButton) {
    SetModifiers(false, false, true);
    // Bit 29 of lParam is the context code for Alt held down; 'o' matches the & in the OK caption.
    PostMessageW(edit->Handle(), WM_SYSCHAR, L'o', 1 | (1 << 29));
    Pump();
    // Released before the check so the Alt state does not carry into later tests.
    ReleaseModifiers();
    EXPECT_EQ(okClicks, 1);
}

TEST_F(KeyTest, TabMovesTheFocusThroughTheTabStops) {
    form->SetFocus();
    edit->SetFocus();
    Pump();
    if (GetFocus() != edit->Handle())
        GTEST_SKIP() << "this display does not give windows the focus";
    PressKey(edit->Handle(), VK_TAB);
    EXPECT_EQ(GetFocus(), list->Handle());
    // With the flag set, Tab moves backwards from the list to the edit; ActiveControl follows the
    // focus.
    PressKey(list->Handle(), VK_TAB, true);
    EXPECT_EQ(GetFocus(), edit->Handle());
    EXPECT_EQ(form->ActiveControl(), edit);
}
