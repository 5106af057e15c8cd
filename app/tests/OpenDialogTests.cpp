// The open command's dialog: the real system dialog with the ADVOPENDLG
// template, driven from timers; Format Options and its four lists.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/CAdvOpenDialog.h"
#include "app/forms/TOpenOptionsForm.h"
#include "framework/Button.h"
#include "framework/ComboBox.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"

#include <commdlg.h>

namespace {

// Enumeration callback for FormatButton: the match needs both control id 0 and the caption "Format
// Options", which are the id and text of the template's one item checked at the end of this file.
// Returning FALSE stops the enumeration at the first match, and the handle is written through
// param.
BOOL CALLBACK FindFormatButton(HWND window, LPARAM param) {
    wchar_t text[64] = L"";
    GetWindowTextW(window, text, 64);
    if (GetDlgCtrlID(window) == 0 && wcscmp(text, L"Format Options") == 0) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// Returns nullptr when the dialog has no such child, so the callers' assertions fail instead of
// posting a click to no window.
HWND FormatButton(HWND dialog) {
    HWND button = nullptr;
    EnumChildWindows(dialog, FindFormatButton, reinterpret_cast<LPARAM>(&button));
    return button;
}

// Drives the system open dialog from timers: a test hands Execute a list of steps, and Next feeds
// them one by one through RunLater while the dialog or a window it opened runs its own message
// loop.
class OpenDialogTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The welcome window is shown and pumped first because it is the owner handed to each
        // CAdvOpenDialog in these tests.
        WelcomeForm->Show();
        Pump();
    }
    void TearDown() override {
        // CreateOptionsForm is a static factory that one test replaces with a throwing lambda;
        // restoring the default here keeps that lambda out of later tests.
        CAdvOpenDialog::CreateOptionsForm = [] { return new TOpenOptionsForm(nullptr); };
        AppTest::TearDown();
    }
    // Runs the dialog; steps run one after the other from timers while it is
    // up, each finding what it needs (the dialog, Format Options).
    bool Execute(CAdvOpenDialog& dialog, std::vector<std::function<void()>> steps) {
        // The first timer is armed before dialog.Execute() blocks in the system's modal loop, and
        // it fires inside that loop; pending and next are the state the timers share.
        pending = std::move(steps);
        next = 0;
        Next();
        return dialog.Execute();
    }
    void Next() {
        // Stops once every step has been handed out, so no timer is armed after the last one.
        if (next >= pending.size())
            return;
        RunLater([this] {
            // Waits until a window of this thread is up and enabled to act.
            std::function<void()> step = pending[next++];
            // The following step is queued before this one runs because a step may not return
            // until a modal window closes (the sent click in the failing-hook test). Queued
            // afterwards, the next step could never run inside that window's loop.
            Next();
            step();
        });
    }
    static TOpenOptionsForm* VisibleOptionsForm(CAdvOpenDialog& dialog) {
        // nullptr while the form does not exist yet or is hidden, so a step that runs too early
        // fails its assertion instead of touching a closed form.
        TOpenOptionsForm* form = dialog.OptionsForm();
        return form && form->Visible() ? form : nullptr;
    }
    std::vector<std::function<void()>> pending;
    size_t next = 0;
};

TEST_F(OpenDialogTest, CancelGivesFalseAndAPathGivesTrueWithAllOptionsAutomatic) {
    CAdvOpenDialog cancelled(WelcomeForm->Handle());
    EXPECT_FALSE(Execute(cancelled, {[] {
                             HWND dialog = OpenDialogWindow();
                             ASSERT_NE(nullptr, dialog);
                             PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                         }}));
    // After Execute returns, the object no longer reports a dialog window, for Cancel as for OK.
    EXPECT_EQ(nullptr, cancelled.DialogWindow());

    const std::wstring file = folder.Write(L"chosen.txt", "x\n");
    CAdvOpenDialog chosen(WelcomeForm->Handle());
    EXPECT_TRUE(Execute(chosen, {[&] {
                            HWND dialog = OpenDialogWindow();
                            ASSERT_NE(nullptr, dialog);
                            // The text goes into the file-name box, the first id that FileNameBox
                            // below tries, and the posted OK acts like Enter typed after the name.
                            SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x47C,
                                         reinterpret_cast<LPARAM>(file.c_str()));
                            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                        }}));
    EXPECT_EQ(file, qb::ToWide(chosen.GetPath()));
    // Format Options was never opened, so the options equal a default SLoadOptions, which the test
    // name calls all automatic.
    EXPECT_TRUE(chosen.Options() == SLoadOptions{});
}

TEST_F(OpenDialogTest, AMissingPathIsRefusedWithABoxOverTheDialog) {
    CAdvOpenDialog dialog(WelcomeForm->Handle());
    const std::wstring missing = folder.PathOf(L"missing.txt");
    HWND boxOwner = nullptr, openDialog = nullptr;
    EXPECT_FALSE(Execute(dialog, {[&] {
                                      openDialog = OpenDialogWindow();
                                      ASSERT_NE(nullptr, openDialog);
                                      SendMessageW(openDialog, CDM_SETCONTROLTEXT, 0x47C,
                                                   reinterpret_cast<LPARAM>(missing.c_str()));
                                      PostMessageW(openDialog, WM_COMMAND, IDOK, 0);
                                  },
                                  [&] {
                                      // The system's own box, owned by the dialog.
                                      HWND box = GetActiveWindow();
                                      // The owner is kept for the final check that the dialog owns
                                      // the box; the box is then closed with OK.
                                      boxOwner = GetWindow(box, GW_OWNER);
                                      PostMessageW(box, WM_COMMAND, IDOK, 0);
                                  },
                                  [&] {
                                      // The refusal must leave the dialog up; the step then
                                      // cancels it, which is why Execute returns false.
                                      ASSERT_TRUE(IsWindowVisible(openDialog));
                                      PostMessageW(openDialog, WM_COMMAND, IDCANCEL, 0);
                                  }}));
    EXPECT_EQ(openDialog, boxOwner);
}

// File > Open of a name outside the BMP: the chosen path reaches the
// document unit for unit, and only the caption shows the pair as "??".
TEST_F(OpenDialogTest, ANameOutsideTheBmpOpens) {
    // Each emoji is a surrogate pair, two UTF-16 units, so the name holds two pairs.
    const std::wstring file = folder.Write(L"a\U0001F642b\U0001F642.txt", "x\n");
    // pending and next are set by hand because OpenDocumentDialog runs the dialog itself instead
    // of going through Execute.
    pending = {[&] {
        HWND dialog = OpenDialogWindow();
        ASSERT_NE(nullptr, dialog);
        SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x47C, reinterpret_cast<LPARAM>(file.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }};
    next = 0;
    Next();
    App->OpenDocumentDialog(true);
    Pump();
    ASSERT_EQ(1, DocumentCount());
    EXPECT_EQ(file, qb::ToWide(Document(0)->Path));
    EXPECT_EQ(L"x\n", std::wstring(Document(0)->Form->Inkwell->GetText(),
                                   Document(0)->Form->Inkwell->GetTextSize()));
    EXPECT_EQ("a??b??.txt - Quillbox", Document(0)->Form->Caption());
    EXPECT_FALSE(WelcomeForm->Visible());
    EXPECT_TRUE(boxes.empty());
}

// Format Options: its lists before and after choices, the four bytes on OK,
// the last choices shown again, the open dialog disabled while it is up and
// every document window disabled while the open dialog is.
TEST_F(OpenDialogTest, FormatOptionsGivesItsFourBytesAndRemembersThem) {
    // A document window is opened so the test can see it disabled while the open dialog is up and
    // enabled again afterwards.
    TForm1* document = NewDocument()->Form;
    Pump();
    const std::wstring file = folder.Write(L"f.txt", "x\n");
    CAdvOpenDialog dialog(WelcomeForm->Handle());
    bool documentDisabled = false, openDisabled = false;
    std::vector<int> first, second;
    // Reads the four list indexes in the order charset, newline, trailing newline, invalid
    // characters, and fails if Format Options is not visible.
    auto read = [&](std::vector<int>& into) {
        TOpenOptionsForm* form = VisibleOptionsForm(dialog);
        ASSERT_NE(nullptr, form);
        into = {form->CharsetLoadMethodList->ItemIndex(), form->NewlineLoadMethodList->ItemIndex(),
                form->TrailingNewlineList->ItemIndex(), form->InvalidCharactersList->ItemIndex()};
    };
    auto clickFormat = [&] {
        HWND open = OpenDialogWindow();
        ASSERT_NE(nullptr, open);
        // Read before the click, while only the open dialog is up.
        documentDisabled = !IsWindowEnabled(document->Handle());
        HWND button = FormatButton(open);
        ASSERT_NE(nullptr, button);
        PostMessageW(button, BM_CLICK, 0, 0);
    };
    // Steps: open Format Options, read the defaults and pick, open it again, read the kept picks
    // and cancel, then type the file name and press OK.
    EXPECT_TRUE(Execute(dialog, {clickFormat,
                                 [&] {
                                     read(first);
                                     TOpenOptionsForm* form = VisibleOptionsForm(dialog);
                                     // Read while Format Options is up, to check that the open
                                     // dialog beneath it is disabled.
                                     openDisabled = !IsWindowEnabled(OpenDialogWindow());
                                     // The user's picks run the change handlers.
                                     form->CharsetLoadMethodList->SetItemIndex(1);
                                     form->CharsetLoadMethodListChange(form->CharsetLoadMethodList);
                                     form->NewlineLoadMethodList->SetItemIndex(3);
                                     form->NewlineLoadMethodListChange(form->NewlineLoadMethodList);
                                     form->TrailingNewlineList->SetItemIndex(1);
                                     form->NewlineLoadMethodListChange(form->TrailingNewlineList);
                                     form->InvalidCharactersList->SetItemIndex(1);
                                     form->OkButton->Click();
                                 },
                                 clickFormat,
                                 [&] {
                                     read(second);
                                     // This Cancel of the second showing does not undo the first
                                     // OK, as the last expectation shows.
                                     VisibleOptionsForm(dialog)->CancelBtn->Click();
                                 },
                                 [&] {
                                     HWND open = OpenDialogWindow();
                                     SendMessageW(open, CDM_SETCONTROLTEXT, 0x47C,
                                                  reinterpret_cast<LPARAM>(file.c_str()));
                                     PostMessageW(open, WM_COMMAND, IDOK, 0);
                                 }}));
    // The first showing has index 0 in all four lists.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), first);
    EXPECT_EQ((std::vector<int>{1, 3, 1, 1}), second);
    EXPECT_TRUE(documentDisabled);
    EXPECT_TRUE(openDisabled);
    EXPECT_TRUE(IsWindowEnabled(document->Handle()));
    // Indexes 1, 3 and 1 come out as the same bytes. Invalid characters index 1 comes out as 2,
    // one above its index.
    EXPECT_TRUE(dialog.Options() == (SLoadOptions{1, 3, 1, 2}));
}

TEST_F(OpenDialogTest, OkWithoutChangesAsksNoMoreAboutInvalidCharacters) {
    CAdvOpenDialog dialog(WelcomeForm->Handle());
    const std::wstring file = folder.Write(L"f.txt", "x\n");
    EXPECT_TRUE(
        Execute(dialog, {[&] { PostMessageW(FormatButton(OpenDialogWindow()), BM_CLICK, 0, 0); },
                         [&] { VisibleOptionsForm(dialog)->OkButton->Click(); },
                         [&] {
                             HWND open = OpenDialogWindow();
                             SendMessageW(open, CDM_SETCONTROLTEXT, 0x47C,
                                          reinterpret_cast<LPARAM>(file.c_str()));
                             PostMessageW(open, WM_COMMAND, IDOK, 0);
                         }}));
    // An OK with untouched lists still writes the fourth byte: index 0 becomes 1, as index 1
    // became 2 in the test above.
    EXPECT_TRUE(dialog.Options() == (SLoadOptions{0, 0, 0, 1}));
}

// An exception inside the hook is shown after the hook has returned, over
// the open dialog, which goes on working.
TEST_F(OpenDialogTest, AFailingFormatOptionsIsShownLaterAndTheDialogGoesOn) {
    // The factory raises inside the dialog's hook, where the options form would be made.
    CAdvOpenDialog::CreateOptionsForm = []() -> TOpenOptionsForm* {
        throw fw::Exception("no form today");
    };
    // Sent, not posted: the click returns once the hook has returned.
    bool hookReturned = false;
    bool shownAfterHook = false;
    // onBox runs when the fixture takes a box; it notes whether hookReturned was already set, that
    // is, whether the box came after SendMessage returned.
    onBox = [&] { shownAfterHook = hookReturned; };
    TForm1* document = NewDocument()->Form;
    CAdvOpenDialog dialog(WelcomeForm->Handle());
    EXPECT_FALSE(Execute(dialog, {[&] {
                                      SendMessageW(FormatButton(OpenDialogWindow()), BM_CLICK, 0,
                                                   0);
                                      hookReturned = true;
                                  },
                                  [&] {
                                      HWND open = OpenDialogWindow();
                                      ASSERT_NE(nullptr, open);
                                      PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
                                  }}));
    // Pumps so that any box still queued is shown before the boxes are counted.
    Pump(5);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("no form today", boxes[0].Text);
    EXPECT_TRUE(shownAfterHook);
    // The dialog has closed normally after the failure; the false result comes from the final
    // Cancel.
    EXPECT_EQ(nullptr, dialog.DialogWindow());
    // The document window disabled for the dialog is enabled again even though the hook failed.
    EXPECT_TRUE(IsWindowEnabled(document->Handle()));
}

// The file-name box of the open dialog: the combo box of the Explorer
// style, or the plain edit box where the system has that instead.
HWND FileNameBox(HWND open) {
    // The Explorer-style id is tried first. The visibility check skips a box that exists but is
    // hidden, so the one the user types into is returned.
    for (int id : {0x47C, 0x480}) {
        HWND box = GetDlgItem(open, id);
        if (box && IsWindowVisible(box))
            return box;
    }
    return nullptr;
}

// After Format Options, confirmed or cancelled, the file-name box has the
// focus, so a typed name and Enter open that file rather than change the
// folder in "Look in".
TEST_F(OpenDialogTest, AfterFormatOptionsTheFileNameBoxHasTheFocus) {
    CAdvOpenDialog dialog(WelcomeForm->Handle());
    // Where the focus is, read while the dialog is up.
    std::vector<std::string> focused;
    // Records "file name" when the focus is in the name box, otherwise the focused control's id
    // and text, so a failure shows where the focus went.
    auto noteFocus = [&] {
        HWND open = OpenDialogWindow();
        ASSERT_NE(nullptr, open);
        HWND nameBox = FileNameBox(open);
        ASSERT_NE(nullptr, nameBox);
        HWND focus = GetFocus();
        // IsChild covers the combo box, whose focus lies in its edit child.
        if (focus && (focus == nameBox || IsChild(nameBox, focus))) {
            focused.push_back("file name");
            return;
        }
        wchar_t text[64] = L"";
        // With no focus, the dialog's own text is read, and GetDlgCtrlID of a null handle yields
        // 0.
        GetWindowTextW(focus ? focus : open, text, 64);
        focused.push_back("control " + std::to_string(GetDlgCtrlID(focus)) + " '" +
                          qb::WideToAnsiString(qb::ToTString(text)) + "'");
    };
    auto clickFormat = [&] { PostMessageW(FormatButton(OpenDialogWindow()), BM_CLICK, 0, 0); };
    // Focus is read after Format Options closes with OK and again after it closes with Cancel. The
    // last step cancels, so Execute returns false.
    EXPECT_FALSE(Execute(
        dialog, {clickFormat, [&] { VisibleOptionsForm(dialog)->OkButton->Click(); }, noteFocus,
                 clickFormat, [&] { VisibleOptionsForm(dialog)->CancelBtn->Click(); }, noteFocus,
                 [&] { PostMessageW(OpenDialogWindow(), WM_COMMAND, IDCANCEL, 0); }}));
    EXPECT_EQ((std::vector<std::string>{"file name", "file name"}), focused);
}

// An invalid file chosen in the open dialog of a document window: the box
// "Failed to open file: ..." belongs to that window, and afterwards that
// window is the active one again (the dialog's owner, the welcome window, is
// hidden, so the system activates nothing when the dialog goes).
TEST_F(OpenDialogTest, AFailedOpenLeavesTheDocumentWindowActive) {
    // With the welcome window hidden, the dialog's owner cannot be activated, so any activation
    // afterwards must come from the application.
    WelcomeForm->Hide();
    TForm1* document = NewDocument()->Form;
    SetForegroundWindow(document->Handle());
    Pump();
    // Skips where SetForegroundWindow cannot activate a window, since every later check depends on
    // activation.
    if (GetActiveWindow() != document->Handle())
        GTEST_SKIP() << "the display activates no window";
    // Contents the open rejects with "Invalid file format.", so the dialog succeeds and the
    // opening fails.
    const std::wstring file = folder.Write(L"bad.txt", "\xFF\xFE"
                                                       "odd");
    std::vector<HWND> owners;
    // Replaces the fixture's handler to record the owner of each box; every box is answered with
    // IDOK.
    fw::Application().SetMessageBoxHandler(
        [&](const std::wstring& text, const std::wstring&, UINT, HWND owner) {
            boxes.push_back(SBox{qb::WideToAnsiString(qb::ToTString(text)), "", 0});
            owners.push_back(owner);
            return IDOK;
        });
    pending = {[&] {
        HWND open = OpenDialogWindow();
        ASSERT_NE(nullptr, open);
        SendMessageW(open, CDM_SETCONTROLTEXT, 0x47C, reinterpret_cast<LPARAM>(file.c_str()));
        // The name goes into both boxes so that either style of dialog receives it.
        SendMessageW(open, CDM_SETCONTROLTEXT, 0x480, reinterpret_cast<LPARAM>(file.c_str()));
        PostMessageW(open, WM_COMMAND, IDOK, 0);
    }};
    next = 0;
    Next();
    App->OpenDocumentDialog(false);
    Pump();
    EXPECT_EQ(std::vector<std::string>{"Failed to open file: Invalid file format."}, BoxTexts());
    // The box is owned by the document window, not by the hidden welcome window.
    EXPECT_EQ(std::vector<HWND>{document->Handle()}, owners);
    EXPECT_EQ(document->Handle(), GetActiveWindow());
    EXPECT_EQ(document->Handle(), GetForegroundWindow());
    EXPECT_TRUE(IsChild(document->Handle(), GetFocus())) << "the editor has no focus";
    // The failed open adds no document: only the one made above remains.
    EXPECT_EQ(1, DocumentCount());
}

TEST_F(OpenDialogTest, TheTemplateResourceHoldsOneFormatOptionsButton) {
    // MAKEINTRESOURCEW(5) is the standard RT_DIALOG type, so this finds the ADVOPENDLG dialog
    // template in the program's own module.
    HRSRC resource = FindResourceW(nullptr, L"ADVOPENDLG", MAKEINTRESOURCEW(5));
    ASSERT_NE(nullptr, resource);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource)));
    ASSERT_NE(nullptr, bytes);
    const auto* dialog = reinterpret_cast<const DLGTEMPLATE*>(bytes);
    EXPECT_EQ(DWORD(WS_CHILD | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT),
              dialog->style);
    EXPECT_EQ(0u, dialog->dwExtendedStyle);
    EXPECT_EQ(1, dialog->cdit);
    EXPECT_EQ(128, dialog->cx);
    EXPECT_EQ(18, dialog->cy);
    // After the fixed header come variable-length words: menu, class and title, each 0 for none.
    // Because DS_SETFONT is set, the point size (10) and the font name follow.
    const auto* words = reinterpret_cast<const WORD*>(dialog + 1);
    EXPECT_EQ(0, words[0]); // no menu
    EXPECT_EQ(0, words[1]); // no class
    EXPECT_EQ(0, words[2]); // no title
    EXPECT_EQ(10, words[3]);
    const wchar_t* font = reinterpret_cast<const wchar_t*>(words + 4);
    EXPECT_STREQ(L"Arial", font);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(font + wcslen(font) + 1);
    // Rounds up to the next multiple of 4 because each item template starts on a DWORD boundary;
    // an address ending in 0xA moves to 0xC, one ending in 0x8 stays.
    at = reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(at) + 3) & ~uintptr_t(3));
    const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(at);
    EXPECT_EQ(DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP), item->style);
    EXPECT_EQ(56, item->x);
    EXPECT_EQ(1, item->y);
    EXPECT_EQ(65, item->cx);
    EXPECT_EQ(13, item->cy);
    // Id 0, the id FindFormatButton looks for.
    EXPECT_EQ(0, item->id);
    const auto* itemWords = reinterpret_cast<const WORD*>(item + 1);
    // 0xFFFF means the class is given as an ordinal in the next word, and 0x0080 is the predefined
    // button class.
    EXPECT_EQ(0xFFFF, itemWords[0]);
    EXPECT_EQ(0x0080, itemWords[1]);
    EXPECT_STREQ(L"Format Options", reinterpret_cast<const wchar_t*>(itemWords + 2));
}

} // namespace

namespace {

// Like FindFormatButton, but over the thread's top-level windows: dynamic_cast yields null for any
// window that is not a TOpenOptionsForm, and a hidden form is skipped.
BOOL CALLBACK FindOptionsForm(HWND window, LPARAM param) {
    auto* form = dynamic_cast<TOpenOptionsForm*>(fw::TControl::FromHandle(window));
    if (form && IsWindowVisible(window)) {
        *reinterpret_cast<TOpenOptionsForm**>(param) = form;
        return FALSE;
    }
    return TRUE;
}

// Used where no CAdvOpenDialog holds the form, as in Reload File; returns nullptr when no options
// form is visible.
TOpenOptionsForm* ActiveOptionsForm() {
    TOpenOptionsForm* form = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOptionsForm, reinterpret_cast<LPARAM>(&form));
    return form;
}

// File > Reload File asks through Format Options alone: Cancel reloads
// nothing, OK reloads with the choices, which the window keeps.
TEST_F(OpenDialogTest, ReloadFileAsksThroughFormatOptions) {
    folder.Write(L"r.txt", "before\n");
    CDocument* document = Open(L"r.txt");
    ASSERT_NE(nullptr, document);
    TForm1* form = document->Form;
    // The file changes on disk after opening, so a reload shows in the text.
    folder.Write(L"r.txt", "after\n");
    bool asked = false;
    // Queued before ReloadFileItemClick, which does not return until Format Options closes; the
    // timer acts inside that form's loop, and asked proves it did.
    RunLater([&] {
        TOpenOptionsForm* options = ActiveOptionsForm();
        ASSERT_NE(nullptr, options);
        asked = true;
        options->CancelBtn->Click();
    });
    form->ReloadFileItemClick(form);
    EXPECT_TRUE(asked);
    // Cancel leaves the text read at opening.
    EXPECT_EQ(L"before\n", std::wstring(form->Inkwell->GetText(), form->Inkwell->GetTextLength()));
    RunLater([&] {
        TOpenOptionsForm* options = ActiveOptionsForm();
        ASSERT_NE(nullptr, options);
        // Index 1 gives InvalidCharactersMethod 2 after OK, the same one-above mapping as in the
        // open dialog.
        options->InvalidCharactersList->SetItemIndex(1);
        options->OkButton->Click();
    });
    form->ReloadFileItemClick(form);
    EXPECT_EQ(L"after\n", std::wstring(form->Inkwell->GetText(), form->Inkwell->GetTextLength()));
    EXPECT_EQ(2, form->InvalidCharactersMethod);
}

// Unsaved changes are thrown away by a reload only when the user answers Yes;
// No keeps the text and the window's load options.
TEST_F(OpenDialogTest, ReloadFileOfAChangedDocumentAsksFirst) {
    folder.Write(L"r.txt", "before\n");
    CDocument* document = Open(L"r.txt");
    ASSERT_NE(nullptr, document);
    TForm1* form = document->Form;
    // The typed "x" lands before the text, giving "xbefore\n" below.
    Type(form, L"x");
    folder.Write(L"r.txt", "after\n");
    // Saved to show that a No answer leaves the method unchanged.
    const uint8_t method = form->InvalidCharactersMethod;
    auto reloadChoosing = [&](int answer) {
        boxes.clear();
        // The fixture answers the next box with this value.
        answers.push_back(answer);
        RunLater([&] {
            TOpenOptionsForm* options = ActiveOptionsForm();
            ASSERT_NE(nullptr, options);
            options->InvalidCharactersList->SetItemIndex(1);
            options->OkButton->Click();
        });
        form->ReloadFileItemClick(form);
        // The question names the file by its name alone, without the folder.
        EXPECT_EQ(std::vector<std::string>{"Reload r.txt from disk and lose your changes?"},
                  BoxTexts());
    };
    reloadChoosing(IDNO);
    // No keeps the typed text, the changed flag and the old method, even though index 1 was
    // picked.
    EXPECT_EQ(L"xbefore\n", std::wstring(form->Inkwell->GetText(), form->Inkwell->GetTextLength()));
    EXPECT_TRUE(form->Inkwell->GetTextChanged());
    EXPECT_EQ(method, form->InvalidCharactersMethod);
    reloadChoosing(IDYES);
    // Yes replaces the text with the disk's, clears the changed flag and keeps the pick as method
    // 2.
    EXPECT_EQ(L"after\n", std::wstring(form->Inkwell->GetText(), form->Inkwell->GetTextLength()));
    EXPECT_FALSE(form->Inkwell->GetTextChanged());
    EXPECT_EQ(2, form->InvalidCharactersMethod);
}

} // namespace
