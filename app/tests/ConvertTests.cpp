// Edit > Convert Leading Spaces and Edit > Convert Tabs in a real document
// window, and the "Convert Spaces/Tabs" dialog of the Custom... items,
// answered by keys posted from a timer while it is up.
#include "AppFixture.h"

#include "app/forms/TConvertSpacesTabsForm.h"
#include "app/logic/CRegistryOptions.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Button.h"
#include "framework/Label.h"
#include "framework/Screen.h"
#include "framework/SpinEdit.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Keys for the dialog once it shows: one step per timer tick, so that the
// keys of a step have been handled before the next one looks; each step
// runs with the window that has the focus, after its text was recorded.
struct SDialogScript {
    // Each step gets the focused window of the dialog, one step per tick.
    std::vector<std::function<void(HWND focus)>> steps;
    // When all steps have run, this equals steps.size(), which the tests assert to prove the
    // dialog really appeared.
    size_t next = 0;
    // This is recorded only before the first step, to show which control has the focus when the
    // dialog opens.
    std::wstring focusClass;
    std::vector<std::wstring> texts; // the spin edit's text before each step
};
// The timer callback cannot carry a pointer, so the active script is kept here. It is null outside
// ClickWithDialog, which makes stray ticks do nothing.
SDialogScript* script = nullptr;

void CALLBACK RunScript(HWND, UINT, UINT_PTR timer, DWORD) {
    // The dialog is found by its caption. Ticks before it appears, or after the last step, return
    // without acting.
    HWND dialog = FindWindowW(nullptr, L"Convert Spaces/Tabs");
    if (!dialog || !IsWindowVisible(dialog) || !script || script->next >= script->steps.size())
        return;
    HWND focus = GetFocus();
    if (script->next == 0) {
        wchar_t name[64] = L"";
        GetClassNameW(focus, name, 64);
        script->focusClass = name;
    }
    wchar_t text[32] = L"";
    // Text longer than 31 characters is cut off, which is plenty for a number up to 64.
    GetWindowTextW(focus, text, 32);
    script->texts.push_back(text);
    // The step runs with the old index; next is incremented first, so texts[i] is the text seen
    // just before step i.
    script->steps[script->next++](focus);
    // ClickWithDialog kills this timer too, which covers a dialog that closed before the script
    // ended.
    if (script->next == script->steps.size())
        KillTimer(nullptr, timer);
}

void Key(HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    // The key-up lParam has bits 30 and 31 set (previous state down, key released), as a real
    // release carries.
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

class ConvertTest : public AppTest {
protected:
    TForm1* Load(const std::wstring& text) {
        CDocument* document = NewDocument();
        TForm1* form = document->Form;
        form->Inkwell->SetBuffer(text.c_str(), int(text.size()));
        // The undo history is cleared so that a single undo returns to exactly the loaded text.
        form->Inkwell->ClearUndoBuffers();
        return form;
    }
    std::wstring Text(TForm1* form) {
        // Built from the text size, so a missing terminator does not matter.
        return std::wstring(form->Inkwell->GetText(), size_t(form->Inkwell->GetTextSize()));
    }
    // Clicks item with the dialog answered by steps.
    void ClickWithDialog(TForm1* form, fw::TMenuItem* item, SDialogScript& steps) {
        script = &steps;
        // The timer must exist before the click, because ConvertItemClick shows the dialog modally
        // and returns only once it is closed.
        UINT_PTR timer = SetTimer(nullptr, 0, 30, RunScript);
        form->ConvertItemClick(item);
        KillTimer(nullptr, timer);
        script = nullptr;
        Pump();
    }
    // Reads the same per-test registry key that the application under test writes to.
    CRegistryOptions Options() const { return CRegistryOptions(key); }
};

} // namespace

TEST_F(ConvertTest, TheFixedItemsConvertTheWholeDocumentAsOneEdit) {
    const std::wstring original = L"        a\n      b\n\tc\td\n";
    struct SRow {
        fw::TMenuItem* TForm1::*item;
        const wchar_t* expected;
    };
    // Worked cases: with 4 per tab, the six leading spaces of "b" become one tab and two spaces.
    // Converting tabs at 4 turns "\tc\td" into four spaces, "c", then three spaces, because the
    // tab after "c" at column 1 pads to column 4. The space items leave the tabs in the line
    // unchanged.
    const SRow rows[] = {
        {&TForm1::ConvertSpaces2Item, L"\t\t\t\ta\n\t\t\tb\n\tc\td\n"},
        {&TForm1::ConvertSpaces4Item, L"\t\ta\n\t  b\n\tc\td\n"},
        {&TForm1::ConvertSpaces8Item, L"\ta\n      b\n\tc\td\n"},
        {&TForm1::ConvertTabs2Item, L"        a\n      b\n  c d\n"},
        {&TForm1::ConvertTabs4Item, L"        a\n      b\n    c   d\n"},
        {&TForm1::ConvertTabs8Item, L"        a\n      b\n        c       d\n"},
    };
    for (const SRow& row : rows) {
        TForm1* form = Load(original);
        form->Inkwell->SetCursorLocation(Inkwell::CTextLocation(1, 1));
        form->Inkwell->ClearUndoBuffers();
        // form->*row.item picks the menu item through the member pointer stored in the row.
        form->ConvertItemClick(form->*row.item);
        EXPECT_EQ(Text(form), row.expected);
        EXPECT_TRUE(form->Inkwell->GetTextChanged());
        EXPECT_EQ(form->Inkwell->GetCursorY(), 1);
        form->Inkwell->Undo();
        EXPECT_EQ(Text(form), original);
        // With nothing left to undo after one undo, the whole conversion was a single undo step.
        EXPECT_FALSE(form->Inkwell->GetCanUndo());
        form->Inkwell->Redo();
        EXPECT_EQ(Text(form), row.expected);
    }
}

TEST_F(ConvertTest, TheDialogIsBuiltForItsMode) {
    struct SRow {
        int mode, amount, minimum, shown;
    };
    // Mode 0 has minimum 1 and mode 1 has minimum 0. An amount outside [minimum, 64] is shown
    // clamped: 100 becomes 64, 0 becomes 1 in mode 0 and -3 becomes 0 in mode 1.
    const SRow rows[] = {{0, 6, 1, 6}, {0, 100, 1, 64}, {0, 0, 1, 1},
                         {1, 6, 0, 6}, {1, 100, 0, 64}, {1, -3, 0, 0}};
    for (const SRow& row : rows) {
        TConvertSpacesTabsForm* form = new TConvertSpacesTabsForm(nullptr, row.amount, row.mode);
        EXPECT_EQ(form->Text(), "Convert Spaces/Tabs");
        // The size is compared through ScaleX/ScaleY, so the check holds at any display scaling.
        EXPECT_EQ(form->ClientWidth(), fw::ScaleX(233));
        EXPECT_EQ(form->ClientHeight(), fw::ScaleY(81));
        EXPECT_EQ(form->Label1->Text(), "Spaces per Tab:");
        EXPECT_EQ(form->SpacesTabNum->MinValue(), row.minimum);
        EXPECT_EQ(form->SpacesTabNum->MaxValue(), 64);
        EXPECT_EQ(form->GetAmount(), row.shown) << row.mode << " " << row.amount;
        EXPECT_TRUE(form->OkBtn->Default());
        EXPECT_TRUE(form->CancelBtn->Cancel());
        form->Free();
    }
}

TEST_F(ConvertTest, CustomAsksConvertsAndRemembersTheNumber) {
    // Seven leading spaces at 2 per tab become three tabs and one leftover space.
    TForm1* form = Load(L"       x\n");
    SDialogScript steps;
    steps.steps.push_back([](HWND focus) { SetWindowTextW(focus, L"2"); });
    steps.steps.push_back([](HWND focus) { Key(focus, VK_RETURN); });
    ClickWithDialog(form, form->ConvertSpacesCustomItem, steps);
    ASSERT_EQ(steps.next, steps.steps.size());
    EXPECT_EQ(steps.focusClass, L"Edit");
    EXPECT_EQ(steps.texts[0], L"6"); // nothing stored yet: 6
    EXPECT_EQ(Text(form), L"\t\t\t x\n");
    EXPECT_EQ(Options().ReadConvertSpacesCustomAmount(), 2);

    // Esc: nothing converted, nothing stored.
    Options().SetInt(CRegistryOptions::ConvertTabsCustomAmount, 3);
    form->Inkwell->SetBuffer(L"\tx\n", -1);
    SDialogScript cancel;
    cancel.steps.push_back([](HWND focus) { SetWindowTextW(focus, L"7"); });
    cancel.steps.push_back([](HWND focus) { Key(focus, VK_ESCAPE); });
    ClickWithDialog(form, form->ConvertTabsCustomItem, cancel);
    ASSERT_EQ(cancel.next, cancel.steps.size());
    EXPECT_EQ(cancel.texts[0], L"3");
    EXPECT_EQ(Text(form), L"\tx\n");
    EXPECT_EQ(Options().ReadConvertTabsCustomAmount(), 3);
}

TEST_F(ConvertTest, TheDialogOpensWithItsNumberSelectedSoThatTypingReplacesIt) {
    TForm1* form = Load(L"  x\n");
    SDialogScript steps;
    steps.steps.push_back([](HWND focus) {
        // The selection must cover the whole "6" before the typed "2" is posted; otherwise the
        // field would read "62".
        DWORD start = 0, end = 0;
        SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(0u, start);
        EXPECT_EQ(1u, end) << "the whole \"6\" is selected";
        PostMessageW(focus, WM_CHAR, L'2', 1);
    });
    steps.steps.push_back([](HWND focus) { Key(focus, VK_RETURN); });
    ClickWithDialog(form, form->ConvertSpacesCustomItem, steps);
    ASSERT_EQ(steps.next, steps.steps.size());
    // texts[1] is read before the second step runs, so it shows the result of the first step's
    // typed character.
    EXPECT_EQ(steps.texts[1], L"2") << "typed over the 6, not after it";
    // Two leading spaces at 2 per tab become one tab.
    EXPECT_EQ(Text(form), L"\tx\n");
    EXPECT_EQ(Options().ReadConvertSpacesCustomAmount(), 2);
}

TEST_F(ConvertTest, TheArrowsStayInRange) {
    struct SRow {
        fw::TMenuItem* TForm1::*item;
        const char* value;
        int stored;
        WPARAM first, second;
        std::vector<std::wstring> texts;
        int storedAfter;
    };
    // The three texts are the shown value, then the value after each arrow. A stored 100 shows 64,
    // Up stays at 64 and Down gives 63. Tabs allow 0, so 0 stays at 0 on Down and Up gives 1.
    // Spaces stop at 1.
    const SRow rows[] = {
        {&TForm1::ConvertTabsCustomItem,
         CRegistryOptions::ConvertTabsCustomAmount,
         100,
         VK_UP,
         VK_DOWN,
         {L"64", L"64", L"63"},
         63},
        {&TForm1::ConvertTabsCustomItem,
         CRegistryOptions::ConvertTabsCustomAmount,
         0,
         VK_DOWN,
         VK_UP,
         {L"0", L"0", L"1"},
         1},
        {&TForm1::ConvertSpacesCustomItem,
         CRegistryOptions::ConvertSpacesCustomAmount,
         1,
         VK_DOWN,
         VK_DOWN,
         {L"1", L"1", L"1"},
         1},
    };
    for (const SRow& row : rows) {
        TForm1* form = Load(L"\tx\n");
        Options().SetInt(row.value, row.stored);
        SDialogScript steps;
        // The keys are copied into locals so that each lambda captures its own value.
        WPARAM first = row.first, second = row.second;
        steps.steps.push_back([first](HWND focus) { Key(focus, first); });
        steps.steps.push_back([second](HWND focus) { Key(focus, second); });
        steps.steps.push_back([](HWND focus) { Key(focus, VK_RETURN); });
        ClickWithDialog(form, form->*row.item, steps);
        ASSERT_EQ(steps.next, steps.steps.size());
        // The row's registry name and stored value are printed on failure, to tell the three rows
        // apart.
        EXPECT_EQ(steps.texts, row.texts) << row.value << " " << row.stored;
        EXPECT_EQ(Options().GetInt(row.value, -1), row.storedAfter);
    }
}
