// One file, one document: every spelling of an open file, on every road a
// file takes into the program (command line, hand-off, open dialog) and as
// the target of Save As, finds the document it is open in; and a file opened
// through a "\\?\" path is watched like any other.
//
// A symbolic link to a folder and a second drive letter for it cannot be
// made from inside Wine, nor two names that differ only in letter case: the
// test run makes them (linked_folders.sh) in $QB_TEST_TMP/links, and without
// them the tests that need them are skipped.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/CFileIdentity.h"
#include "app/HandoffRecord.h"
#include "app/StartUp.h"
#include "app/forms/TFileChangedForm.h"
#include "editor-control/view/JInkwell.h"
#include "framework/SaveDialog.h"
#include "tests/support/TStringText.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

using testsupport::T;

const char* const TakenText =
    "A document with this path is already open. Please select another path.";

// The folders the test run made: Target, the same folder through the link,
// and through its drive letter ("Q:"). Empty when the run made none.
struct SLinkedFolder {
    std::wstring Target, Link, Drive;
};

SLinkedFolder LinkedFolder() {
    const char* tmp = std::getenv("QB_TEST_TMP");
    if (!tmp || !*tmp)
        return {};
    std::string unixFolder = std::string(tmp) + "/links";
    std::ifstream driveFile(unixFolder + "/drive");
    std::string letter;
    if (!(driveFile >> letter) || letter.size() != 1)
        return {};
    // Wine's Z: is the Unix root.
    std::wstring folder = L"Z:" + std::wstring(unixFolder.begin(), unixFolder.end());
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    if (GetFileAttributesW((folder + L"\\target").c_str()) == INVALID_FILE_ATTRIBUTES)
        return {};
    return {folder + L"\\target", folder + L"\\link", std::wstring(1, letter[0]) + L":"};
}

std::wstring Upper(std::wstring text) {
    CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

std::wstring Slashes(std::wstring text) {
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return text;
}

std::wstring ShortForm(const std::wstring& path) {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

struct SSpelling {
    const char* Name;
    std::wstring Path;
    // Wine's open dialog refuses "/" and "\\?\" names with a box of its own.
    bool InOpenDialog = true;
    // Another letter case names the file only on Windows: under Wine, whose
    // folders tell letter case apart, it names no file.
    bool OnWindowsOnly = false;
};

// The file calls as on Windows for its life where the spelling holds only
// there, the system's otherwise.
class CSpellingSystem {
public:
    explicit CSpellingSystem(const SSpelling& spelling) {
        if (spelling.OnWindowsOnly)
            windows.reset(new CLetterCaseAsOnWindows());
    }

private:
    std::unique_ptr<CLetterCaseAsOnWindows> windows;
};

class FileIdentityTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        WelcomeForm->Show();
        Pump();
        links = LinkedFolder();
        // The documents live in the linked folder when the run made one, so
        // that every spelling names them.
        const std::wstring base = links.Target.empty() ? folder.Path() : links.Target;
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = base + L"\\" + std::wstring(test.begin(), test.end());
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((root + L"\\" + Long).c_str(), nullptr));
        path = Write(Long + L"\\Identity Document.txt", "line one\n");
        other = Write(L"other.txt", "other\n");
    }
    void TearDown() override {
        fw::TSaveDialog::SetExecuteHandler(nullptr);
        AppTest::TearDown();
        // The linked folder outlives the test: its files go with the test.
        testsupport::RemoveTree(root);
    }

    std::wstring Write(const std::wstring& name, const std::string& bytes) {
        const std::wstring file = root + L"\\" + name;
        testsupport::WriteBytes(file, bytes);
        return file;
    }

    // Every spelling of the file at root\name the test can make here.
    std::vector<SSpelling> SpellingsOf(const std::wstring& name) {
        const std::wstring file = root + L"\\" + name;
        const std::wstring within = file.substr(links.Target.size());
        std::vector<SSpelling> spellings = {
            {"as typed", file},
            {"upper case", Upper(file), true, true},
            {"..", root + L"\\" + Long + L"\\..\\" + name},
            {"/", Slashes(file), false},
            {"\\\\?\\", L"\\\\?\\" + file, false},
            {"8.3", ShortForm(file)},
        };
        if (!links.Target.empty()) {
            spellings.push_back({"linked folder", links.Link + within});
            spellings.push_back({"another drive letter", links.Drive + within});
        }
        return spellings;
    }

    // Opens the file by the command line of a start in its own folder.
    CDocument* OpenPlain(const std::wstring& file) {
        CDocument* document = Open(file);
        EXPECT_NE(nullptr, document);
        return document;
    }

    // The open document is the one in front.
    void ExpectInFront(CDocument* document) {
        EXPECT_EQ(document->Form->Handle(), GetForegroundWindow());
        ASSERT_GE(App->GetRecentDocuments()._GetCount(), 1);
        EXPECT_EQ(qb::ToWide(document->Path), qb::ToWide(App->GetRecentDocuments()[0].Path));
    }

    // Runs the open dialog of the welcome window with name typed into it and
    // OK pressed, once the dialog is up (a busy machine may take longer than
    // the first tick to show it); a dialog that does not take the name is
    // cancelled after a second, and the test fails.
    void OpenThroughDialog(const std::wstring& name) {
        int ticks = 0, sent = -1;
        std::function<void()> step = [&] {
            HWND dialog = OpenDialogWindow();
            if (sent < 0) {
                if (dialog) {
                    SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x47C,
                                 reinterpret_cast<LPARAM>(name.c_str()));
                    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                    sent = ticks;
                } else if (ticks >= 100) {
                    ADD_FAILURE() << "no open dialog";
                    return;
                }
            } else if (dialog && ticks >= sent + 20) {
                // The dialog, or a box of its own over it: cancelled until
                // none is left.
                if (ticks == sent + 20)
                    ADD_FAILURE() << "the open dialog did not take the name";
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            ++ticks;
            if (dialog || sent < 0)
                RunLater(step);
        };
        RunLater(step);
        App->OpenDocumentDialog(false);
        Pump();
        // A step still waiting refers to this call's locals.
        CancelLater();
    }

    const std::wstring Long = L"A Long Folder Name";
    SLinkedFolder links;
    std::wstring root, path, other;
};

} // namespace

// Two names that differ only in letter case name two files on a
// case-sensitive folder: where both files have an identity it decides, and
// the identity of the file already known is read again, so a file replaced
// since then is still known by its name. Win32 cannot make the second name
// (it opens the first); the test run makes both (linked_folders.sh).
TEST(FileIdentityOfLookAlikes, OneFileOnlyWhenTheFileSystemSaysSo) {
    const SLinkedFolder links = LinkedFolder();
    if (links.Target.empty())
        GTEST_SKIP() << "no look-alike names from the test run";
    const std::wstring folder = links.Target.substr(0, links.Target.find_last_of(L'\\'));
    const std::wstring upper = folder + L"\\lookalike\\A.txt";
    const std::wstring lower = folder + L"\\lookalike\\a.txt";
    ASSERT_FALSE(CFileIdentity::Of(T(upper)).SameFile(CFileIdentity::Of(T(lower))));
    const std::wstring missing = folder + L"\\lookalike\\New.txt";
    auto sameAt = [](const std::wstring& path, const std::wstring& known,
                     const CFileIdentity& knownIdentity) {
        return CFileIdentity::SameFileAt(T(path), CFileIdentity::Of(T(path)), T(known),
                                         knownIdentity);
    };
    const CFileIdentity lowerNow = CFileIdentity::Of(T(lower));
    EXPECT_TRUE(sameAt(lower, lower, lowerNow));
    EXPECT_FALSE(sameAt(upper, lower, lowerNow));
    EXPECT_FALSE(sameAt(lower, upper, CFileIdentity::Of(T(upper))));
    // Without a file on one side the names decide: every part as spelled
    // (the drive letter aside), since the folder tells letter case apart.
    // On Windows without regard to case.
    EXPECT_FALSE(sameAt(folder + L"\\LOOKALIKE\\New.txt", missing, CFileIdentity()));
    EXPECT_FALSE(sameAt(folder + L"\\lookalike\\NEW.TXT", missing, CFileIdentity()));
    EXPECT_FALSE(sameAt(folder + L"\\lookalike\\Other.txt", missing, CFileIdentity()));
    {
        const CLetterCaseAsOnWindows windows;
        EXPECT_TRUE(sameAt(folder + L"\\LOOKALIKE\\New.txt", missing, CFileIdentity()));
        EXPECT_TRUE(sameAt(folder + L"\\lookalike\\NEW.TXT", missing, CFileIdentity()));
    }

    // Another program replaces a.txt: the identity kept from before is old.
    const std::wstring replacement = folder + L"\\lookalike\\replacement.tmp";
    testsupport::WriteBytes(replacement, "lower\n");
    ASSERT_TRUE(MoveFileExW(replacement.c_str(), lower.c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_FALSE(lowerNow.SameFile(CFileIdentity::Of(T(lower))));
    EXPECT_TRUE(sameAt(lower, lower, lowerNow));
    // A folder in another letter case names no file here (the roads into
    // the program spell a name as on disk first); on Windows it is the
    // same folder.
    EXPECT_FALSE(sameAt(folder + L"\\LOOKALIKE\\a.txt", lower, lowerNow));
    {
        const CLetterCaseAsOnWindows windows;
        EXPECT_TRUE(sameAt(folder + L"\\LOOKALIKE\\a.txt", lower, lowerNow));
    }
    EXPECT_FALSE(sameAt(upper, lower, lowerNow));
}

TEST_F(FileIdentityTest, EverySpellingOnEveryRoadBringsTheOpenWindowToTheFront) {
    qb::InstallApplicationWindowProc();
    CDocument* document = OpenPlain(path);
    CDocument* second = OpenPlain(other);
    ASSERT_TRUE(document && second);
    if (links.Target.empty())
        std::printf("No linked folder from the test run: its spellings are not tried.\n");
    const std::wstring name = Long + L"\\Identity Document.txt";
    std::vector<SSpelling> spellings = SpellingsOf(name);
    // Under Wine too: the one file that answers opens under its own spelling.
    spellings.push_back({"upper case under Wine", Upper(root + L"\\" + name)});
    for (const SSpelling& spelling : spellings) {
        SCOPED_TRACE(spelling.Name);
        ASSERT_FALSE(spelling.Path.empty());
        CSpellingSystem system(spelling);
        const std::wstring commandLine = L"Quillbox.exe \"" + spelling.Path + L"\"";

        SetForegroundWindow(second->Form->Handle());
        EXPECT_EQ(1, App->ParseCommandLine(T(root), T(commandLine)));
        Pump();
        EXPECT_EQ(2, DocumentCount()) << "command line";
        ExpectInFront(document);

        SetForegroundWindow(second->Form->Handle());
        App->AddRecentDocument(second->Path);
        std::vector<unsigned char> record = qb::BuildHandoffRecord(root, commandLine);
        COPYDATASTRUCT data = {0, static_cast<DWORD>(record.size()), record.data()};
        EXPECT_EQ(1, SendMessageW(fw::Application().Handle(), WM_COPYDATA, 0,
                                  reinterpret_cast<LPARAM>(&data)));
        Pump();
        EXPECT_EQ(2, DocumentCount()) << "hand-off";
        ExpectInFront(document);

        if (!spelling.InOpenDialog)
            continue;
        SetForegroundWindow(second->Form->Handle());
        App->AddRecentDocument(second->Path);
        OpenThroughDialog(spelling.Path);
        EXPECT_EQ(2, DocumentCount()) << "open dialog";
        ExpectInFront(document);
    }
    EXPECT_EQ(path, qb::ToWide(document->Path));
    EXPECT_TRUE(boxes.empty()) << BoxTexts().front();
}

// Under Wine a name typed in another letter case than the file's (its
// folders and its name) names no file as typed, but exactly one file
// answers to it: every road opens that file under its own spelling, every
// part as on disk, and then finds its window. On Windows, where both
// spellings are one name, the folders stay as typed and the name takes its
// stored spelling, as it always did.
TEST_F(FileIdentityTest, AnotherLetterCaseOpensTheFileUnderItsOwnSpelling) {
    qb::InstallApplicationWindowProc();
    const std::wstring name = root + L"\\" + Upper(Long) + L"\\IDENTITY DOCUMENT.TXT";
    const std::wstring commandLine = L"Quillbox.exe \"" + name + L"\"";

    EXPECT_EQ(1, App->ParseCommandLine(T(root), T(commandLine)));
    Pump();
    ASSERT_EQ(1, DocumentCount());
    CDocument* document = Document(0);
    EXPECT_EQ(path, qb::ToWide(document->Path));
    char caption[MAX_PATH] = "";
    GetWindowTextA(document->Form->Handle(), caption, MAX_PATH);
    EXPECT_STREQ("Identity Document.txt - Quillbox", caption);
    ExpectInFront(document);

    CDocument* second = OpenPlain(other);
    ASSERT_NE(nullptr, second);
    SetForegroundWindow(second->Form->Handle());
    std::vector<unsigned char> record = qb::BuildHandoffRecord(root, commandLine);
    COPYDATASTRUCT data = {0, static_cast<DWORD>(record.size()), record.data()};
    SendMessageW(fw::Application().Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    Pump();
    EXPECT_EQ(2, DocumentCount()) << "hand-off";
    ExpectInFront(document);
    SetForegroundWindow(second->Form->Handle());
    OpenThroughDialog(name);
    EXPECT_EQ(2, DocumentCount()) << "open dialog";
    ExpectInFront(document);
    SetForegroundWindow(second->Form->Handle());
    App->OpenRecentPath(T(name), false);
    Pump();
    EXPECT_EQ(2, DocumentCount()) << "recent list";
    ExpectInFront(document);
    EXPECT_TRUE(boxes.empty()) << BoxTexts().front();
    EXPECT_EQ(path, qb::ToWide(document->Path));

    document->Form->Close();
    Pump();
    ASSERT_EQ(1, DocumentCount());
    const CLetterCaseAsOnWindows windows;
    EXPECT_EQ(1, App->ParseCommandLine(T(root), T(commandLine)));
    Pump();
    ASSERT_EQ(2, DocumentCount());
    EXPECT_EQ(root + L"\\" + Upper(Long) + L"\\Identity Document.txt",
              qb::ToWide(Document(1)->Path));
    EXPECT_TRUE(boxes.empty()) << BoxTexts().front();
}

// Where several files answer to a name typed in another letter case and
// none is spelled as typed (a folder holds A.txt and a.txt, the name typed
// is LOOKALIKE\a.TXT), no road guesses: a box names the name and every file
// that answers, and nothing opens (a recent entry leaves the list, as after
// any failure to open it).
TEST_F(FileIdentityTest, SeveralFilesAnsweringAreNamedAndNoneOpens) {
    if (links.Target.empty())
        GTEST_SKIP() << "no look-alike names from the test run";
    qb::InstallApplicationWindowProc();
    const std::wstring top = links.Target.substr(0, links.Target.find_last_of(L'\\'));
    const std::wstring name = top + L"\\LOOKALIKE\\a.TXT";
    const std::wstring commandLine = L"Quillbox.exe \"" + name + L"\"";

    EXPECT_EQ(0, App->ParseCommandLine(T(root), T(commandLine)));
    Pump();
    std::vector<unsigned char> record = qb::BuildHandoffRecord(root, commandLine);
    COPYDATASTRUCT data = {0, static_cast<DWORD>(record.size()), record.data()};
    SendMessageW(fw::Application().Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    Pump();
    OpenThroughDialog(name);
    App->AddRecentDocument(T(name));
    App->OpenRecentPath(T(name), false);
    EXPECT_EQ(0, App->GetRecentDocuments()._GetCount()) << "the entry stayed in the recent list";
    EXPECT_EQ(0, DocumentCount());
    ASSERT_EQ(4u, boxes.size());
    for (const SBox& box : boxes) {
        EXPECT_EQ(0u, box.Text.find("Unable to open '" + testsupport::Narrow(name) + "'"))
            << box.Text;
        for (const wchar_t* file : {L"\\lookalike\\A.txt", L"\\lookalike\\a.txt"})
            EXPECT_NE(std::string::npos,
                      box.Text.find("\r\n'" + testsupport::Narrow(top + file) + "'"))
                << box.Text;
    }
    EXPECT_EQ("upper\n", testsupport::ReadBytes(top + L"\\lookalike\\A.txt"));
    EXPECT_EQ("lower\n", testsupport::ReadBytes(top + L"\\lookalike\\a.txt"));
}

// Save As onto the file another document holds, under any spelling, is
// refused; onto the document's own file under another spelling (under Wine
// too, where a spelling not on disk that only the file answers to names it)
// it saves there and keeps the document's path.
TEST_F(FileIdentityTest, SaveAsKnowsTheFileUnderEverySpelling) {
    CDocument* holder = OpenPlain(path);
    ASSERT_NE(nullptr, holder);
    CDocument* untitled = NewDocument();
    Type(untitled->Form, L"x");
    const std::vector<SSpelling> spellings = SpellingsOf(Long + L"\\Identity Document.txt");
    for (const SSpelling& spelling : spellings) {
        SCOPED_TRACE(spelling.Name);
        CSpellingSystem system(spelling);
        boxes.clear();
        int calls = 0;
        fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
            dialog.SetFileName(spelling.Path);
            return calls++ == 0;
        });
        EXPECT_FALSE(untitled->Form->SaveAs());
        EXPECT_EQ(std::vector<std::string>{TakenText}, BoxTexts());
        EXPECT_FALSE(untitled->HasPath());
    }
    EXPECT_EQ("line one\n", testsupport::ReadBytes(path));

    // Under Wine too, the document's own file answering to another letter
    // case of its path is its file.
    std::vector<SSpelling> own = spellings;
    own.push_back({"upper case under Wine", Upper(path)});
    for (const SSpelling& spelling : own) {
        SCOPED_TRACE(spelling.Name);
        CSpellingSystem system(spelling);
        int calls = 0;
        fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
            dialog.SetFileName(spelling.Path);
            return calls++ == 0;
        });
        Type(holder->Form, L"y");
        EXPECT_TRUE(holder->Form->SaveAs());
        EXPECT_TRUE(holder->Watched);
    }
    EXPECT_EQ(path, qb::ToWide(holder->Path));
    EXPECT_EQ(2, DocumentCount());
    EXPECT_EQ(std::string(own.size(), 'y') + "line one\n", testsupport::ReadBytes(path));
}

// A file that becomes another one (a save renames a new file over it, a
// Save As makes it, another program replaces it) is still known under a
// spelling that only its identity can tell.
TEST_F(FileIdentityTest, TheIdentityFollowsTheFileWhenItIsReplaced) {
    if (links.Target.empty())
        GTEST_SKIP() << "no linked folder from the test run";
    auto throughLink = [&](const std::wstring& file) {
        return links.Link + file.substr(links.Target.size());
    };
    CDocument* document = OpenPlain(path);
    ASSERT_NE(nullptr, document);

    // Our own save writes a new file.
    const CFileIdentity before = CFileIdentity::Of(T(path));
    Type(document->Form, L"1");
    ASSERT_TRUE(document->Form->Save());
    ASSERT_FALSE(before.SameFile(CFileIdentity::Of(T(path)))) << "the save replaced the file";
    EXPECT_EQ(document, Open(throughLink(path))) << "after a save";

    // Save As to a file that did not exist.
    const std::wstring created = root + L"\\created.txt";
    fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
        dialog.SetFileName(created);
        return true;
    });
    ASSERT_TRUE(document->Form->SaveAs());
    EXPECT_EQ(document, Open(throughLink(created))) << "after a Save As";

    // Another program renames a new file over it.
    const std::wstring replacement = Write(L"replacement.tmp", "from another program\n");
    ASSERT_TRUE(MoveFileExW(replacement.c_str(), created.c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(PumpUntil([] { return App->GetFileChangedForm() != nullptr; }));
    EXPECT_EQ(document, Open(throughLink(created))) << "after another program's replacement";
    EXPECT_EQ(1, DocumentCount());
}

// A file opened through "\\?\" is watched: another program's change raises
// the file-changed dialog. The long form of a share stays a network path.
TEST_F(FileIdentityTest, AFileOpenedThroughALongPathIsWatched) {
    const std::wstring commandLine = L"Quillbox.exe \"\\\\?\\" + path + L"\"";
    ASSERT_EQ(1, App->ParseCommandLine(T(root), T(commandLine)));
    ASSERT_EQ(1, DocumentCount());
    CDocument* document = Document(0);
    EXPECT_EQ(path, qb::ToWide(document->Path));
    EXPECT_TRUE(document->Watched);
    Sleep(100);
    testsupport::WriteBytes(path, "changed by another program\n");
    EXPECT_TRUE(PumpUntil([] { return App->GetFileChangedForm() != nullptr; }));

    EXPECT_TRUE(App->IsLocalPath(T(L"\\\\?\\C:\\a.txt")));
    EXPECT_FALSE(App->IsLocalPath(T(L"\\\\?\\UNC\\server\\share\\a.txt")));
}
