// Documents and the application's document services: identifiers, paths,
// Detach, the last-document rule, opening and the recent list, drops.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/plugins/AppPlugins.h"
#include "app/forms/TFileChangedForm.h"
#include "app/logic/PathText.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"
#include "tests/support/TStringText.h"

#include <shlobj.h>

namespace {
using testsupport::T;

bool FileChangedFormExists() {
    for (int i = 0; i < fw::Application().ComponentCount(); ++i)
        if (dynamic_cast<TFileChangedForm*>(fw::Application().Component(i)))
            return true;
    return false;
}
} // namespace

TEST_F(AppTest, IdentifiersAreUniqueAndNeverReused) {
    folder.Write(L"a.txt", "a\n");
    CDocument* first = NewDocument();
    Open(L"missing.txt"); // fails: its identifier stays unused
    CDocument* second = Open(L"a.txt");
    CDocument* third = NewDocument();
    ASSERT_NE(nullptr, second);
    EXPECT_LT(first->Id, second->Id);
    EXPECT_LT(second->Id, third->Id);
    EXPECT_EQ(std::vector<std::string>{"Failed to open file: File not found."}, BoxTexts());
}

TEST_F(AppTest, SetPathChangesCaseRefusesTakenPathsAndMovesTheMapEntry) {
    const CLetterCaseAsOnWindows windows;
    folder.Write(L"a.txt", "a\n");
    folder.Write(L"b.txt", "b\n");
    CDocument* a = Open(L"a.txt");
    CDocument* b = Open(L"b.txt");
    ASSERT_TRUE(a && b);
    // Another letter case: only the case changes.
    EXPECT_FALSE(a->SetPath(T(folder.PathOf(L"A.TXT"))));
    EXPECT_EQ(folder.PathOf(L"A.TXT"), qb::ToWide(a->Path));
    EXPECT_FALSE(App->IsPathFree(T(folder.PathOf(L"a.txt"))));
    // Another document's path: refused, nothing changes.
    EXPECT_TRUE(a->SetPath(T(folder.PathOf(L"b.txt"))));
    EXPECT_EQ(folder.PathOf(L"A.TXT"), qb::ToWide(a->Path));
    // A new path: the old one is free again, the new one taken.
    EXPECT_FALSE(a->SetPath(T(folder.PathOf(L"c.txt"))));
    EXPECT_TRUE(App->IsPathFree(T(folder.PathOf(L"a.txt"))));
    EXPECT_FALSE(App->IsPathFree(T(folder.PathOf(L"C.TXT"))));
    EXPECT_THROW(a->SetPath(tlib::TString()), fw::Exception);
    // A network path is never watched.
    EXPECT_FALSE(b->SetPath(T(L"\\\\server\\share\\b.txt")));
    EXPECT_FALSE(b->Watched);
}

TEST_F(AppTest, DetachLeavesAnUntitledDocumentAndFreesThePath) {
    folder.Write(L"full.txt", "text\n");
    folder.Write(L"empty.txt", "");
    CDocument* full = Open(L"full.txt");
    CDocument* empty = Open(L"empty.txt");
    ASSERT_TRUE(full && empty);
    full->ApplyFileChangeAction(fcaDetach);
    empty->ApplyFileChangeAction(fcaDetach);
    EXPECT_EQ("Untitled* - Quillbox", full->Form->Caption());
    EXPECT_EQ("Untitled - Quillbox", empty->Form->Caption());
    EXPECT_FALSE(full->Form->ReloadFileItem->Enabled());
    EXPECT_FALSE(full->HasPath());
    // The old path opens as a new document.
    CDocument* again = Open(L"full.txt");
    ASSERT_NE(nullptr, again);
    EXPECT_NE(full, again);
    EXPECT_EQ(3, DocumentCount());
}

TEST_F(AppTest, TheLastDocumentEndsTheProgramOnlyWhileTheWelcomeWindowIsHidden) {
    WelcomeForm->Show();
    CDocument* document = NewDocument();
    document->Form->Close();
    Pump();
    EXPECT_EQ(0, DocumentCount());
    EXPECT_TRUE(WelcomeForm->Visible());
    EXPECT_FALSE(fw::Application().Terminated());

    WelcomeForm->Hide();
    NewDocument()->Form->Close();
    Pump();
    EXPECT_TRUE(fw::Application().Terminated());
}

TEST_F(AppTest, AChangeReportForAnotherPathIsRefused) {
    folder.Write(L"a.txt", "a\n");
    CDocument* a = Open(L"a.txt");
    ASSERT_NE(nullptr, a);
    try {
        a->FileChanged(T(L"C:\\OTHER.TXT"));
        FAIL() << "no exception";
    } catch (fw::Exception& e) {
        EXPECT_EQ("Invalid file change", e.Message());
    }
}

TEST_F(AppTest, OurOwnSaveIsNoChangeButAnOutsideWriteIs) {
    std::wstring path = folder.Write(L"s.txt", "one\n");
    CDocument* document = Open(L"s.txt");
    ASSERT_NE(nullptr, document);
    Type(document->Form, L"x");
    ASSERT_TRUE(document->Form->Save());
    // The echo of our own write, however late: dropped.
    document->FileChanged(UpperCasePath(document->Path));
    Pump();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(FileChangedFormExists());
    // Another program writes right after the save: shown.
    folder.Write(L"s.txt", "changed by another program\n");
    document->FileChanged(UpperCasePath(document->Path));
    Pump();
    EXPECT_TRUE(FileChangedFormExists());
}

namespace {
// Makes the writes short (a full disk) from the moment the save opens the
// document's file itself for writing: the copy in place of a file with two
// names then writes part of the text, cuts the file back and fails.
class CFullDiskInPlace : public Codex::CFaultyFileApi {
public:
    HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                  DWORD flags) override {
        if (creation == OPEN_EXISTING && (access & GENERIC_WRITE))
            ShortWrites();
        return CFaultyFileApi::Create(path, access, share, creation, flags);
    }
};

void SetLastWriteTime(const std::wstring& path, const FILETIME& time) {
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}
} // namespace

// A save that fails after it wrote into the file (a full disk, the file put
// back as it was) leaves the file with a new write time: its change notice,
// however late, is our own doing and no change by another program. A file
// that another program had changed before the failed save is still shown.
TEST_F(AppTest, AFailedSaveThatTouchedTheFileIsNoChangeButAnEarlierOutsideWriteIs) {
    const struct {
        const char* name;
        bool writtenOutside; // by another program, after the load
    } cases[] = {{"the file as loaded", false}, {"a file changed by another program", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder.Write(L"full.txt", "one\n");
        DeleteFileW(folder.PathOf(L"twin.txt").c_str());
        ASSERT_TRUE(CreateHardLinkW(folder.PathOf(L"twin.txt").c_str(), path.c_str(), nullptr));
        // An old write time: any write of the save shows in the stamp.
        SetLastWriteTime(path, FILETIME{0, 0x01D00000});
        CDocument* document = Open(L"full.txt");
        ASSERT_NE(nullptr, document);
        if (c.writtenOutside)
            SetLastWriteTime(path, FILETIME{0, 0x01D10000});
        Type(document->Form, std::wstring(100, L'x'));
        {
            CFullDiskInPlace full;
            Codex::CFileApiOverride use(full);
            EXPECT_FALSE(document->Form->Save());
        }
        ASSERT_EQ(1u, boxes.size());
        EXPECT_NE(std::string::npos, boxes[0].Text.find("Failed to save document."))
            << boxes[0].Text;
        EXPECT_EQ("one\n", testsupport::ReadBytes(path)) << "the file is as it was";
        boxes.clear();
        // Whatever the watch reported so far is answered; then the change
        // notice arrives after the save has ended.
        Pump();
        App->CloseFileChangedForm();
        document->FileChanged(UpperCasePath(document->Path));
        Pump();
        EXPECT_EQ(c.writtenOutside, FileChangedFormExists());
        EXPECT_TRUE(boxes.empty());
        App->CloseFileChangedForm();
        document->Form->SkipSavePrompt = true;
        document->Form->Close();
        Pump();
    }
}

TEST_F(AppTest, OpeningAnOpenFileInOtherCaseRaisesItAndMovesItToTheFront) {
    const CLetterCaseAsOnWindows windows;
    folder.Write(L"a.txt", "a\n");
    folder.Write(L"b.txt", "b\n");
    CDocument* a = Open(L"a.txt");
    Open(L"b.txt");
    ASSERT_EQ(qb::ToWide(App->GetRecentDocuments()[0].Path), folder.PathOf(L"b.txt"));
    CDocument* again = Open(folder.PathOf(L"A.TXT"));
    EXPECT_EQ(a, again);
    EXPECT_EQ(2, DocumentCount());
    EXPECT_EQ(folder.PathOf(L"a.txt"), qb::ToWide(App->GetRecentDocuments()[0].Path));
}

TEST_F(AppTest, ARecentEntryThatNoLongerOpensIsDropped) {
    std::wstring gone = folder.Write(L"gone.txt", "g\n");
    folder.Write(L"kept.txt", "k\n");
    Open(L"gone.txt")->Form->Close();
    Open(L"kept.txt")->Form->Close();
    Pump();
    DeleteFileW(gone.c_str());
    ASSERT_EQ(2, App->GetRecentDocuments()._GetCount());
    App->OpenRecentDocument(1, false);
    EXPECT_EQ(std::vector<std::string>{"Failed to open file: File not found."}, BoxTexts());
    ASSERT_EQ(1, App->GetRecentDocuments()._GetCount());
    EXPECT_EQ(folder.PathOf(L"kept.txt"), qb::ToWide(App->GetRecentDocuments()[0].Path));
}

TEST_F(AppTest, DroppedFilesOpenLikeOthers) {
    std::wstring a = folder.Write(L"d1.txt", "1\n");
    std::wstring b = folder.Write(L"d2.txt", "2\n");
    HGLOBAL memory = DropOf({a, b});
    TForm1* form = NewDocument()->Form;
    SendMessageW(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    Pump();
    EXPECT_EQ(3, DocumentCount());
    EXPECT_NE(nullptr, App->FindDocument(T(a)));
    EXPECT_NE(nullptr, App->FindDocument(T(b)));
}
