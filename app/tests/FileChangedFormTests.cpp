// The file-changed dialog in real windows: its rows and layout, the choices,
// F5, OK with its confirmation, the rows that leave it, and that only the
// program closes it.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/forms/TFileChangedForm.h"
#include "app/forms/TMultiSaveConfirmForm.h"
#include "app/logic/PathText.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Button.h"
#include "framework/Label.h"
#include "framework/ListView.h"
#include "framework/Panel.h"
#include "framework/RadioButton.h"
#include "framework/SaveDialog.h"
#include "framework/Screen.h"
#include "framework/ScrollBox.h"
#include "tests/support/TestFiles.h"

#include <cstdio>
#include <functional>
#include <thread>

namespace {

TMultiSaveConfirmForm* OpenConfirmation() {
    for (int i = 0; i < fw::Application().ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TFileChangedForm*>(fw::Application().Component(i)))
            for (int j = 0; j < form->ComponentCount(); ++j)
                if (auto* c = dynamic_cast<TMultiSaveConfirmForm*>(form->Component(j)))
                    if (c->Visible())
                        return c;
    return nullptr;
}

HINSTANCE StartedHelpResult = reinterpret_cast<HINSTANCE>(42);
std::wstring StartedHelp;
HINSTANCE RecordHelp(const std::wstring& parameters, const std::wstring&) {
    StartedHelp = parameters;
    return StartedHelpResult;
}

SAttributeResult AccessDenied(const tlib::TString&) {
    return {INVALID_FILE_ATTRIBUTES, ERROR_ACCESS_DENIED};
}

class FileChangedFormTest : public AppTest {
protected:
    void TearDown() override {
        TFileChangedForm::AttributeTest = nullptr;
        if (TFileChangedForm* form = Dialog())
            form->CloseDialog();
        Pump();
        AppTest::TearDown();
    }
    TFileChangedForm* Dialog() const { return App->GetFileChangedForm(); }
    // Opens name with text and reports it changed from outside.
    CDocument* Changed(const std::wstring& name, const char* text = "on disk\n") {
        folder.Write(name, "original\n");
        CDocument* document = Open(name);
        EXPECT_NE(nullptr, document);
        folder.Write(name, text);
        App->FileChanged(document);
        return document;
    }
    std::string Text(CDocument* document) {
        return qb::WideToAnsiString(qb::ToTString(std::wstring(
            document->Form->Inkwell->GetText(), document->Form->Inkwell->GetTextLength())));
    }
    void Choose(int row, EFileChangeAction action) {
        Dialog()->RowView(row).Choices[action]->SetChecked(true);
    }
    void Ok() { Dialog()->OkBtn->Click(); }
};

TEST_F(FileChangedFormTest, RowsAreSortedAndLaidOutUnderTheirHeadersAlsoWhileScrolled) {
    CreateDirectoryW((folder.PathOf(L"x")).c_str(), nullptr);
    Changed(L"b.txt");
    Changed(L"x\\B.txt");
    Changed(L"A.txt");
    TFileChangedForm* dialog = Dialog();
    ASSERT_NE(nullptr, dialog);
    ASSERT_EQ(3, dialog->RowCount());
    EXPECT_EQ("A.txt", dialog->RowView(0).NameLabel->Text());
    EXPECT_EQ("b.txt", dialog->RowView(1).NameLabel->Text());
    EXPECT_EQ("B.txt", dialog->RowView(2).NameLabel->Text());
    EXPECT_EQ(qb::WideToAnsiString(qb::ToTString(folder.PathOf(L"x\\B.txt"))),
              dialog->RowView(2).NameLabel->Hint());
    dialog->ShowOrFocus();
    Pump();
    // Many rows make the box scroll; the layout stays in content positions.
    for (int i = 0; i < 20; ++i)
        Changed(L"r" + std::to_wstring(10 + i) + L".txt");
    dialog->FilesArea->ScrollTo(fw::ScaleY(100));
    Changed(L"a0.txt"); // a new first row while scrolled
    const int scroll = dialog->FilesArea->VertScrollPosition();
    ASSERT_GT(scroll, 0);
    for (int i = 0; i < dialog->RowCount(); ++i)
        EXPECT_EQ(fw::ScaleY(32 + 24 * i), dialog->RowView(i).Panel->Top() + scroll) << i;
    // Wider: the choices stay under their headers.
    dialog->SetWidth(dialog->Width() + 200);
    Pump();
    for (int c = 0; c < 4; ++c) {
        fw::TLabel* header = dialog->Headers[2 + c];
        fw::TRadioButton* choice = dialog->RowView(0).Choices[c];
        const int headerMiddle = header->Left() + header->Width() / 2;
        const int choiceMiddle =
            dialog->RowView(0).Panel->Left() + choice->Left() + choice->Width() / 2;
        EXPECT_NEAR(headerMiddle, choiceMiddle, 2) << c;
    }
}

TEST_F(FileChangedFormTest, TheListShowsAScrollBarOnlyWhenItsRowsDoNotFit) {
    Changed(L"a.txt");
    Changed(L"b.txt");
    TFileChangedForm* dialog = Dialog();
    ASSERT_NE(nullptr, dialog);
    dialog->ShowOrFocus();
    Pump();
    auto hasBar = [&] {
        return (GetWindowLongW(dialog->FilesArea->Handle(), GWL_STYLE) & WS_VSCROLL) != 0;
    };
    // The Ignore column ends where the box's client area ends, less the
    // row margin, with or without the bar.
    auto ignoreEndsAtTheEdge = [&] {
        fw::TLabel* header = dialog->Headers[5];
        fw::TRadioButton* choice = dialog->RowView(0).Choices[3];
        const int choiceMiddle =
            dialog->RowView(0).Panel->Left() + choice->Left() + choice->Width() / 2;
        EXPECT_NEAR(header->Left() + header->Width() / 2, choiceMiddle, 2);
        EXPECT_EQ(dialog->FilesArea->ClientWidth() - fw::ScaleX(8),
                  dialog->RowView(0).Panel->Left() + dialog->RowView(0).Panel->Width());
    };
    EXPECT_FALSE(hasBar()) << "two rows fit";
    ignoreEndsAtTheEdge();
    for (int i = 0; i < 20; ++i)
        Changed(L"r" + std::to_wstring(10 + i) + L".txt");
    Pump();
    EXPECT_TRUE(hasBar());
    ignoreEndsAtTheEdge();
}

TEST_F(FileChangedFormTest, RowsStartOnTheChoiceTheirStateSuggests) {
    Changed(L"saved.txt");
    CDocument* edited = Changed(L"edited.txt");
    Type(edited->Form, L"x");
    App->FileChanged(edited); // unsaved text now, but the row was made saved
    folder.Write(L"unsaved.txt", "original\n");
    CDocument* unsaved = Open(L"unsaved.txt");
    ASSERT_NE(nullptr, unsaved);
    Type(unsaved->Form, L"y");
    folder.Write(L"unsaved.txt", "on disk\n");
    App->FileChanged(unsaved);
    CDocument* deleted = Changed(L"deleted.txt");
    DeleteFileW((folder.PathOf(L"deleted.txt")).c_str());
    App->FileChanged(deleted);
    TFileChangedForm* dialog = Dialog();
    ASSERT_EQ(4, dialog->RowCount());
    struct {
        const char* name;
        const char* change;
        EFileChangeAction choice;
        bool reload;
    } const expected[] = {
        {"deleted.txt", "Deleted", fcaClose, false},
        {"edited.txt", "Modified", fcaReload, true},
        {"saved.txt", "Modified", fcaReload, true},
        {"unsaved.txt *", "Modified", fcaDetach, true},
    };
    for (int i = 0; i < 4; ++i) {
        const TFileChangedForm::SRowView& row = dialog->RowView(i);
        EXPECT_EQ(expected[i].name, row.NameLabel->Text());
        EXPECT_EQ(expected[i].change, row.ChangeLabel->Text());
        EXPECT_TRUE(row.Choices[expected[i].choice]->Checked()) << i;
        EXPECT_EQ(expected[i].reload, row.Choices[fcaReload]->Enabled()) << i;
    }
}

// Another program changes the file while it loads (the load held after its
// first block, as the whole-program test holds it): once the document is
// open the dialog offers the change, and Reload shows the new content.
TEST_F(FileChangedFormTest, AChangeWhileTheFileLoadsIsOfferedForReload) {
    // No blank in a line: a cut line keeps no trailing blank, which the
    // editor would drop and so mark the text changed.
    std::string old;
    while (old.size() < 3 * 1024 * 1024)
        old += "old-line\n";
    const std::wstring path = folder.PathOf(L"big.txt"), replacement = folder.PathOf(L"big.new");
    const struct {
        const char* name;
        std::function<bool()> change; // false: cannot be done here
    } rows[] = {
        {"replaced by a rename",
         [&] {
             return testsupport::WriteBytes(replacement, "NEW CONTENT\n") &&
                    testsupport::RenameFromOutside(replacement, path);
         }},
        {"rewritten shorter in place",
         [&] { return testsupport::WriteBytes(path, "NEW CONTENT\n"); }},
    };
    int round = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        folder.Write(L"big.txt", old);
        const std::wstring hold = L"qb-test-hold-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(round++);
        HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, (hold + L".reached").c_str());
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, (hold + L".go").c_str());
        SetEnvironmentVariableW(L"QB_TEST_LOAD_HOLD", hold.c_str());
        bool changed = false;
        std::thread other([&] {
            if (WaitForSingleObject(reached, 10000) == WAIT_OBJECT_0)
                changed = r.change();
            SetEvent(go);
        });
        CDocument* document = Open(L"big.txt");
        other.join();
        SetEnvironmentVariableW(L"QB_TEST_LOAD_HOLD", nullptr);
        CloseHandle(reached);
        CloseHandle(go);
        ASSERT_NE(nullptr, document);
        if (!changed) {
            std::printf("[  SKIPPED ] %s: the change cannot be made here\n", r.name);
        } else {
            Pump();
            ASSERT_NE(nullptr, Dialog()) << "the change made while loading went unseen";
            ASSERT_EQ(1, Dialog()->RowCount());
            EXPECT_EQ("Modified", Dialog()->RowView(0).ChangeLabel->Text());
            EXPECT_TRUE(Dialog()->RowView(0).Choices[fcaReload]->Checked());
            Ok();
            Pump(5);
            EXPECT_EQ(nullptr, Dialog());
            const std::string text = Text(document);
            EXPECT_EQ("NEW CONTENT\n", text.substr(0, 40)) << text.size() << " characters";
        }
        document->Form->Close();
        Pump();
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileChangedFormTest, AFailedAttributeTestOtherThanNotFoundShowsModified) {
    TFileChangedForm::AttributeTest = AccessDenied;
    Changed(L"locked.txt");
    ASSERT_EQ(1, Dialog()->RowCount());
    EXPECT_EQ("Modified", Dialog()->RowView(0).ChangeLabel->Text());
    EXPECT_TRUE(Dialog()->RowView(0).Choices[fcaReload]->Checked());
}

TEST_F(FileChangedFormTest, F5TestsTheFilesAgainButNotWithCtrlOrShift) {
    CDocument* document = Changed(L"f.txt");
    TFileChangedForm* dialog = Dialog();
    dialog->ShowOrFocus();
    Pump();
    DeleteFileW((folder.PathOf(L"f.txt")).c_str());
    for (fw::TShiftState shift : {fw::TShiftState(fw::ssCtrl), fw::TShiftState(fw::ssShift)}) {
        WORD key = VK_F5;
        dialog->FormKeyDown(dialog, key, shift);
        EXPECT_EQ("Modified", dialog->RowView(0).ChangeLabel->Text());
    }
    WORD key = VK_F5;
    dialog->FormKeyDown(dialog, key, 0);
    EXPECT_EQ("Deleted", dialog->RowView(0).ChangeLabel->Text());
    EXPECT_TRUE(dialog->RowView(0).Choices[fcaClose]->Checked());
    EXPECT_FALSE(dialog->RowView(0).Choices[fcaReload]->Enabled());
    // The file comes back: Reload again.
    folder.Write(L"f.txt", "back\n");
    key = VK_F5;
    dialog->FormKeyDown(dialog, key, 0);
    EXPECT_EQ("Modified", dialog->RowView(0).ChangeLabel->Text());
    EXPECT_TRUE(dialog->RowView(0).Choices[fcaReload]->Checked());
    // The real key through the message loop does the same.
    DeleteFileW((folder.PathOf(L"f.txt")).c_str());
    HWND focus = GetFocus();
    ASSERT_NE(nullptr, focus);
    PostMessageW(focus, WM_KEYDOWN, VK_F5, 1);
    PostMessageW(focus, WM_KEYUP, VK_F5, 0xC0000001);
    Pump();
    EXPECT_EQ("Deleted", dialog->RowView(0).ChangeLabel->Text());
    (void)document;
}

TEST_F(FileChangedFormTest, TheDialogOpensWithTheFocusOnTheFirstRowsChoice) {
    Changed(L"b.txt");
    Changed(L"a.txt");
    Dialog()->ShowOrFocus();
    Pump();
    EXPECT_EQ(Dialog()->RowView(0).Choices[fcaReload]->Handle(), GetFocus());
    // Space and Enter there change nothing and apply nothing.
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(GetFocus(), WM_KEYUP, VK_RETURN, 0xC0000001);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(GetFocus(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    Pump(5);
    ASSERT_NE(nullptr, Dialog());
    EXPECT_EQ(2, Dialog()->RowCount());
    EXPECT_TRUE(Dialog()->Visible());
}

TEST_F(FileChangedFormTest, OnlyTheProgramClosesTheDialog) {
    Changed(L"f.txt");
    TFileChangedForm* dialog = Dialog();
    dialog->ShowOrFocus();
    Pump();
    const HWND window = dialog->Handle();
    Choose(0, fcaIgnore);
    // Alt+F4 through the message loop, SC_CLOSE, WM_CLOSE from outside.
    PostMessageW(GetFocus(), WM_SYSKEYDOWN, VK_F4, 0x20000001);
    PostMessageW(GetFocus(), WM_SYSKEYUP, VK_F4, 0xE0000001);
    Pump(5);
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageW(window, WM_CLOSE, 0, 0);
    Pump(5);
    ASSERT_EQ(dialog, Dialog());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(dialog->RowView(0).Choices[fcaIgnore]->Checked());
    EXPECT_TRUE(boxes.empty());
    // Logging off: yes, and still open.
    EXPECT_EQ(TRUE, SendMessageW(window, WM_QUERYENDSESSION, 0, 0));
    EXPECT_TRUE(IsWindowVisible(window));
    // OK closes and frees it.
    Ok();
    Pump(5);
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(FileChangedFormTest, EachActionDoesWhatItSays) {
    CDocument* reload = Changed(L"reload.txt", "new text\n");
    CDocument* detach = Changed(L"detach.txt");
    CDocument* ignore = Changed(L"ignore.txt");
    Changed(L"close.txt");
    TFileChangedForm* dialog = Dialog();
    dialog->ShowOrFocus();
    Choose(1, fcaDetach);
    Choose(2, fcaIgnore);
    Choose(0, fcaClose);
    Ok();
    Pump(5);
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_EQ(3, DocumentCount());
    EXPECT_EQ(nullptr, App->FindDocument(qb::ToTString(folder.PathOf(L"close.txt"))));
    EXPECT_EQ("new text\n", Text(reload));
    EXPECT_FALSE(detach->HasPath());
    EXPECT_TRUE(detach->Form->Inkwell->GetTextChanged());
    EXPECT_TRUE(ignore->HasPath());
    EXPECT_TRUE(ignore->Form->Inkwell->GetTextChanged());
    EXPECT_EQ("original\n", Text(ignore));
    EXPECT_TRUE(boxes.empty());
}

// Unsaved is read again at OK: text typed after the row appeared is asked
// about; Cancel there keeps the dialog and its choices, OK applies.
TEST_F(FileChangedFormTest, AnEditAfterTheRowAppearedIsConfirmedBeforeItIsLost) {
    CDocument* document = Changed(L"f.txt", "on disk\n");
    Changed(L"g.txt");
    TFileChangedForm* dialog = Dialog();
    dialog->ShowOrFocus();
    Pump();
    document->Form->Inkwell->Write(qb::ToTString(L"typed "), false);
    ASSERT_TRUE(document->Form->Inkwell->GetTextChanged());
    std::vector<std::wstring> names, directories;
    RunLater([&] {
        TMultiSaveConfirmForm* confirm = OpenConfirmation();
        ASSERT_NE(nullptr, confirm);
        for (int i = 0; i < confirm->FileLst->ItemCount(); ++i) {
            names.push_back(confirm->FileLst->Item(i)->CaptionW());
            directories.push_back(confirm->FileLst->Item(i)->SubItemW(0));
        }
        // Esc means Cancel.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(GetFocus(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    });
    Ok();
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(L"f.txt", names[0]);
    EXPECT_EQ(folder.PathOf(), directories[0]);
    ASSERT_EQ(dialog, Dialog());
    EXPECT_EQ(2, dialog->RowCount());
    EXPECT_TRUE(dialog->RowView(0).Choices[fcaReload]->Checked());
    EXPECT_EQ("typed original\n", Text(document));
    // The close box (Alt+F4) of the confirmation is Cancel too.
    RunLater([&] {
        TMultiSaveConfirmForm* confirm = OpenConfirmation();
        ASSERT_NE(nullptr, confirm);
        SendMessageW(confirm->Handle(), WM_CLOSE, 0, 0);
    });
    Ok();
    EXPECT_EQ(2, Dialog()->RowCount());
    // OK there applies.
    RunLater([&] {
        TMultiSaveConfirmForm* confirm = OpenConfirmation();
        ASSERT_NE(nullptr, confirm);
        confirm->OkBtn->Click();
    });
    Ok();
    Pump(5);
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_EQ("on disk\n", Text(document));
}

TEST_F(FileChangedFormTest, ARowLeavesWhenItsDocumentClosesOrTakesAnotherPath) {
    CDocument* a = Changed(L"a.txt");
    CDocument* b = Changed(L"b.txt");
    CDocument* c = Changed(L"c.txt");
    TFileChangedForm* dialog = Dialog();
    dialog->ShowOrFocus();
    // Save As to the same path in other letter case keeps the row (on
    // Windows, where that is the same name).
    {
        const CLetterCaseAsOnWindows windows;
        ASSERT_FALSE(b->SetPath(qb::ToTString(folder.PathOf(L"B.TXT"))));
        EXPECT_EQ(3, dialog->RowCount());
    }
    // Save As to another path removes it and closes the gap.
    ASSERT_FALSE(b->SetPath(qb::ToTString(folder.PathOf(L"other.txt"))));
    ASSERT_EQ(2, dialog->RowCount());
    EXPECT_EQ("c.txt", dialog->RowView(1).NameLabel->Text());
    EXPECT_EQ(fw::ScaleY(32 + 24), dialog->RowView(1).Panel->Top());
    // A document closed by hand.
    a->Form->Close();
    Pump();
    ASSERT_EQ(1, dialog->RowCount());
    // The only row's document takes another path: the dialog closes.
    ASSERT_FALSE(c->SetPath(qb::ToTString(folder.PathOf(L"third.txt"))));
    Pump(5);
    EXPECT_EQ(nullptr, Dialog());
}

TEST_F(FileChangedFormTest, ADocumentThatHasGoneNeverBlocksOk) {
    CDocument* gone = Changed(L"gone.txt");
    CDocument* kept = Changed(L"kept.txt", "new\n");
    TFileChangedForm* dialog = Dialog();
    dialog->ShowOrFocus();
    // Closed without leaving the dialog, as the Close action does.
    Type(gone->Form, L"x");
    gone->Form->CloseWithoutSaving();
    Pump();
    ASSERT_EQ(2, dialog->RowCount());
    Ok();
    Pump(5);
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_EQ("new\n", Text(kept));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileChangedFormTest, ASavingDocumentGetsItsActionWhenTheSaveEnds) {
    CDocument* document = Changed(L"f.txt", "new\n");
    Dialog()->ShowOrFocus();
    App->BeginSave(document, 1, 1, true);
    Ok();
    Pump(5);
    EXPECT_EQ(nullptr, Dialog());
    EXPECT_EQ("original\n", Text(document));
    App->EndSave(true);
    EXPECT_EQ("new\n", Text(document));
}

TEST_F(FileChangedFormTest, HelpStartsTheViewerOrSaysItCannot) {
    Changed(L"f.txt");
    THelpStarter saved = HelpStarter;
    HelpStarter = RecordHelp;
    Dialog()->HelpBtn->Click();
    EXPECT_NE(std::wstring::npos, StartedHelp.find(L"mk:@MSITStore:"));
    EXPECT_NE(std::wstring::npos,
              StartedHelp.find(L"Quillbox.chm::/Files/Quillbox_FileChange.html"));
    EXPECT_TRUE(boxes.empty());
    StartedHelpResult = reinterpret_cast<HINSTANCE>(2);
    Dialog()->HelpBtn->Click();
    StartedHelpResult = reinterpret_cast<HINSTANCE>(42);
    HelpStarter = saved;
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Unable to display help.", boxes[0].Text);
    EXPECT_EQ("Quillbox", boxes[0].Caption);
}

} // namespace

namespace {

class FileChangedKeysTest : public FileChangedFormTest {
protected:
    static void Key(WORD key) {
        HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
        Pump();
    }
};

// Tab goes from row to row (one stop per row, entered at its checked
// choice); the arrows change a row's choice as a click does and pass over a
// disabled Reload.
TEST_F(FileChangedKeysTest, TabMovesBetweenRowsAndArrowsChooseSkippingADisabledReload) {
    Changed(L"a.txt");
    CDocument* gone = Changed(L"b.txt");
    Changed(L"c.txt");
    DeleteFileW((folder.PathOf(L"b.txt")).c_str());
    App->FileChanged(gone);
    TFileChangedForm* dialog = Dialog();
    dialog->ShowOrFocus();
    Pump();
    ASSERT_EQ(dialog->RowView(0).Choices[fcaReload]->Handle(), GetFocus());
    Key(VK_TAB);
    EXPECT_EQ(dialog->RowView(1).Choices[fcaClose]->Handle(), GetFocus());
    Key(VK_TAB);
    EXPECT_EQ(dialog->RowView(2).Choices[fcaReload]->Handle(), GetFocus());
    // Right on row 2: Detach, chosen by the user.
    Key(VK_RIGHT);
    EXPECT_TRUE(dialog->RowView(2).Choices[fcaDetach]->Checked());
    EXPECT_EQ(fcaDetach, dialog->Model().Rows()[2].choice);
    EXPECT_TRUE(dialog->Model().Rows()[2].userChose);
    // Back to the deleted row: Left from Detach passes over Reload.
    dialog->RowView(1).Choices[fcaDetach]->SetFocus();
    dialog->RowView(1).Choices[fcaDetach]->SetChecked(true);
    Key(VK_LEFT);
    EXPECT_FALSE(dialog->RowView(1).Choices[fcaReload]->Checked());
    EXPECT_NE(fcaReload, dialog->Model().Rows()[1].choice);
    // A modified file again keeps the user's Detach.
    folder.Write(L"c.txt", "again\n");
    App->FileChanged(App->FindDocument(qb::ToTString(folder.PathOf(L"c.txt"))));
    EXPECT_TRUE(dialog->RowView(2).Choices[fcaDetach]->Checked());
}

} // namespace

namespace {

// The file-changed dialog's OK pressed while the document's own window
// waits in a modal loop that the user opened there: the action waits until
// that loop has ended and applies then.
class FileChangeInModalLoopTest : public FileChangedFormTest {
protected:
    void TearDown() override {
        fw::TSaveDialog::SetExecuteHandler(nullptr);
        ReloadOptionsChooser = savedChooser;
        SetFileAttributesW(folder.PathOf(L"f.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        FileChangedFormTest::TearDown();
    }
    // Chooses action for the one row and presses OK (confirming a loss),
    // then notes how the document is right after.
    void ChooseAndOk(CDocument* document, EFileChangeAction action) {
        Dialog()->ShowOrFocus();
        Choose(0, action);
        if (document->Form->Inkwell->GetTextChanged() &&
            (action == fcaReload || action == fcaClose))
            RunLater([] {
                if (TMultiSaveConfirmForm* confirm = OpenConfirmation())
                    confirm->OkBtn->Click();
            });
        Ok();
        Pump(5);
        openInside = App->GetDocuments().Contains(document);
        if (openInside) {
            textInside = Text(document);
            pathInside = document->Path;
        }
    }

    TReloadOptionsChooser savedChooser = ReloadOptionsChooser;
    bool openInside = false;
    std::string textInside;
    tlib::TString pathInside;
};

enum class EModalLoop {
    SaveAsDialog,
    ReadOnlyQuestion,
    AnsiQuestion,
    CloseQuestion,
    ReloadQuestion
};

struct SModalCase {
    const char* name;
    EModalLoop loop;
    const wchar_t* typed; // before the command
    EFileChangeAction action;
    // How the loop ends: a box's answer; the Save As dialog saves other.txt
    // on IDOK and is cancelled on IDCANCEL.
    int answer;
    // Afterwards: the document open (with this text, or any when null, and
    // a path or none), the bytes of f.txt and of other.txt ("" missing).
    bool open;
    const char* text;
    bool hasPath;
    const char* file;
    const char* other;
};

TEST_F(FileChangeInModalLoopTest, TheActionWaitsForTheWindowsOwnDialogOrBox) {
    const SModalCase cases[] = {
        {"Save As, Close, saved", EModalLoop::SaveAsDialog, L"", fcaClose, IDOK, false, nullptr,
         false, "on disk\n", "original\n"},
        {"Save As, Reload, cancelled", EModalLoop::SaveAsDialog, L"", fcaReload, IDCANCEL, true,
         "on disk\n", true, "on disk\n", ""},
        {"Save As, Reload, saved", EModalLoop::SaveAsDialog, L"x", fcaReload, IDOK, true,
         "xoriginal\n", true, "on disk\n", "xoriginal\n"},
        {"read-only question, Close, No", EModalLoop::ReadOnlyQuestion, L"", fcaClose, IDNO, false,
         nullptr, false, "on disk\n", ""},
        {"ANSI question, Detach, No", EModalLoop::AnsiQuestion, L"\u03A9", fcaDetach, IDNO, true,
         nullptr, false, "on disk\n", ""},
        {"close question, Close, Cancel", EModalLoop::CloseQuestion, L"x", fcaClose, IDCANCEL,
         false, nullptr, false, "on disk\n", ""},
        {"close question, Reload, Yes", EModalLoop::CloseQuestion, L"x", fcaReload, IDYES, false,
         nullptr, false, "xoriginal\n", ""},
        {"reload question, Close, No", EModalLoop::ReloadQuestion, L"x", fcaClose, IDNO, false,
         nullptr, false, "on disk\n", ""},
    };
    ReloadOptionsChooser = [](TForm1&, uint8_t*) { return true; };
    // Another document stays open: a close of the last one would end the
    // program (and every modal loop after it).
    NewDocument();
    const std::wstring other = folder.PathOf(L"other.txt");
    for (const SModalCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(other.c_str());
        CDocument* document = Changed(L"f.txt");
        ASSERT_NE(nullptr, document);
        TForm1* form = document->Form;
        Type(form, c.typed);
        const tlib::TString path = document->Path;
        openInside = false;
        bool entered = false;
        auto inside = [&] {
            if (entered)
                return;
            entered = true;
            ChooseAndOk(document, c.action);
        };
        boxes.clear();
        fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
            inside();
            dialog.SetFileName(other);
            return c.answer == IDOK;
        });
        onBox = inside;
        answers = {c.answer};
        switch (c.loop) {
        case EModalLoop::SaveAsDialog:
            form->SaveAsItem->Click();
            break;
        case EModalLoop::ReadOnlyQuestion:
            SetFileAttributesW(folder.PathOf(L"f.txt").c_str(), FILE_ATTRIBUTE_READONLY);
            form->SaveItem->Click();
            break;
        case EModalLoop::AnsiQuestion:
            form->ANSICharsetItem->Click();
            form->SaveItem->Click();
            break;
        case EModalLoop::CloseQuestion:
            SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
            break;
        case EModalLoop::ReloadQuestion:
            form->ReloadFileItem->Click();
            break;
        }
        onBox = nullptr;
        answers.clear();
        SetFileAttributesW(folder.PathOf(L"f.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(entered);
        // While the loop was up nothing changed.
        ASSERT_TRUE(openInside);
        EXPECT_EQ(qb::WideToAnsiString(qb::ToTString(c.typed)) + "original\n", textInside);
        EXPECT_TRUE(pathInside == path);
        Pump(5);
        ASSERT_EQ(c.open ? 2 : 1, DocumentCount());
        if (c.open) {
            if (c.text) {
                EXPECT_EQ(c.text, Text(document));
            }
            EXPECT_EQ(c.hasPath, document->HasPath());
            document->Form->SkipSavePrompt = true;
            document->Form->Close();
            Pump();
        }
        EXPECT_EQ(c.file, testsupport::ReadBytes(folder.PathOf(L"f.txt")));
        EXPECT_EQ(*c.other ? c.other : "<cannot open>", testsupport::ReadBytes(other));
        EXPECT_EQ(nullptr, Dialog());
    }
}

// Another program's WM_CLOSE and the end of the session while the Save As
// dialog is up: no close question over the dialog; the close is asked once
// the dialog has ended.
TEST_F(FileChangeInModalLoopTest, ACloseArrivingInTheWindowsOwnDialogWaitsForIt) {
    NewDocument();
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "cancelled");
        folder.Write(L"f.txt", "original\n");
        CDocument* document = Open(L"f.txt");
        ASSERT_NE(nullptr, document);
        TForm1* form = document->Form;
        Type(form, L"x");
        boxes.clear();
        const std::wstring other = folder.PathOf(save ? L"saved.txt" : L"unused.txt");
        LRESULT endSession = 1;
        fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
            endSession = SendMessageW(form->Handle(), WM_QUERYENDSESSION, 0, 0);
            SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
            Pump();
            EXPECT_EQ(2, DocumentCount());
            dialog.SetFileName(other);
            return save;
        });
        form->SaveAsItem->Click();
        EXPECT_EQ(0, endSession);
        EXPECT_TRUE(boxes.empty());
        // Saved: nothing left to ask, the window closes. Cancelled: the
        // close question comes now; No closes it.
        answers = {IDNO};
        Pump(5);
        EXPECT_EQ(1, DocumentCount());
        if (save) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ("xoriginal\n", testsupport::ReadBytes(other));
        } else {
            EXPECT_EQ((std::vector<std::string>{"Save changes to f.txt?"}), BoxTexts());
            EXPECT_EQ("original\n", testsupport::ReadBytes(folder.PathOf(L"f.txt")));
        }
    }
}

} // namespace
