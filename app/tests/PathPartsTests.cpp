// What a document makes of its file when a part of its path (the file's
// name, its folder, a folder higher up) is gone in its own spelling and
// stays in another letter case. On a folder that tells letter case apart
// (Wine's) the system still opens what answers to the path then:
//  - removed, while a look-alike of that part (another file) stays: the
//    document's file is gone; the file-changed dialog says "Deleted" and a
//    save stops with a box that names the other file, which keeps its bytes;
//  - renamed in letter case by another program: what answers is the
//    document's own file; the document follows it (its path, every part as
//    on disk, and its caption), no dialog comes and a save writes it.
// On Windows both spellings are one file: the path stays as it is, the
// watch and the save go by what the name opens, as they always did.
//
// Another program changes the tree through the Unix rm, mv and cp (Wine
// cannot make a name beside one that differs only in letter case). The
// user is in another window meanwhile and comes back to the document, which
// is what tells the program about a renamed folder (its watch hears nothing
// of it).
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/forms/TFileChangedForm.h"
#include "editor-control/view/JInkwell.h"
#include "framework/SaveDialog.h"
#include "tests/support/TStringText.h"

#include <algorithm>
#include <functional>

namespace {

using testsupport::T;

// Whether every part of relative is in root spelled exactly so (a search
// for a name without wildcards finds the exact spelling where it exists).
bool SpelledOnDisk(const std::wstring& root, const std::wstring& relative) {
    std::wstring folder = root;
    size_t at = 0;
    for (;;) {
        const size_t end = relative.find(L'\\', at);
        const std::wstring part = relative.substr(at, end == std::wstring::npos ? end : end - at);
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"\\" + part).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return false;
        FindClose(find);
        if (part != data.cFileName)
            return false;
        folder += L"\\" + part;
        if (end == std::wstring::npos)
            return true;
        at = end + 1;
    }
}

// The files under root, relative and sorted.
void ListFiles(const std::wstring& root, const std::wstring& relative,
               std::vector<std::wstring>& files) {
    WIN32_FIND_DATAW data;
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(root, path, files);
        else
            files.push_back(path);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

std::vector<std::wstring> FilesUnder(const std::wstring& root) {
    std::vector<std::wstring> files;
    ListFiles(root, L"", files);
    std::sort(files.begin(), files.end());
    return files;
}

std::string CaptionOf(HWND window) {
    char text[MAX_PATH] = "";
    GetWindowTextA(window, text, MAX_PATH);
    return text;
}

const wchar_t* const Own = L"Top\\Mid\\doc.txt";

struct SPart {
    const char* Name;
    // The part's own path and its other spelling, relative to the tree.
    std::wstring Exact, Other;
    // The document's file reached through the other spelling.
    std::wstring File;
};

const SPart Parts[] = {
    {"the name", L"Top\\Mid\\doc.txt", L"Top\\Mid\\DOC.txt", L"Top\\Mid\\DOC.txt"},
    {"its folder", L"Top\\Mid", L"Top\\mid", L"Top\\mid\\doc.txt"},
    {"a folder higher up", L"Top", L"top", L"top\\Mid\\doc.txt"},
};

enum class EChange { Removed, RenamedInCase };

class PathPartsTest : public AppTest {
protected:
    void TearDown() override {
        fw::TSaveDialog::SetExecuteHandler(nullptr);
        App->CloseFileChangedForm();
        Pump();
        AppTest::TearDown();
    }

    // The tree of one case: Top\Mid\doc.txt ("mine"), and for a removal the
    // file at part.File ("other"), the look-alike that stays. False where
    // the Unix programs cannot be started.
    bool MakeTree(const std::wstring& root, const SPart& part, EChange change) {
        CreateDirectoryW(root.c_str(), nullptr);
        CreateDirectoryW((root + L"\\Top").c_str(), nullptr);
        CreateDirectoryW((root + L"\\Top\\Mid").c_str(), nullptr);
        EXPECT_TRUE(testsupport::WriteBytes(root + L"\\" + Own, "mine\n"));
        if (change != EChange::Removed)
            return true;
        // Written in a folder of its own and merged into the tree.
        const std::wstring side = root + L".side";
        const std::wstring file = side + L"\\" + part.File;
        for (size_t at = side.size(); (at = file.find(L'\\', at)) != std::wstring::npos; ++at)
            CreateDirectoryW(file.substr(0, at).c_str(), nullptr);
        EXPECT_TRUE(testsupport::WriteBytes(file, "other\n"));
        const bool merged = testsupport::RunUnixProgramUntil(
            L"cp", {side, root}, [&] { return SpelledOnDisk(root, part.File); }, L"-rT");
        testsupport::RemoveTree(side);
        return merged;
    }

    // Another program runs command (sh) in folder, names as they are: Wine
    // would turn a new name into the Unix name of the file it opens.
    static bool InFolder(const std::wstring& folder, const std::wstring& command,
                         const std::function<bool()>& done) {
        return testsupport::RunUnixProgramUntil(L"sh", {folder}, done,
                                                L"-c \"cd \\\"$0\\\" && " + command + L"\"");
    }

    // Another program removes the part or renames it in letter case.
    bool Change(const std::wstring& root, const SPart& part, EChange change) {
        const std::wstring exact = root + L"\\" + part.Exact;
        if (change == EChange::Removed)
            return testsupport::RunUnixProgramUntil(
                L"rm", {exact}, [&] { return !SpelledOnDisk(root, part.Exact); }, L"-r");
        const size_t cut = exact.rfind(L'\\');
        return InFolder(exact.substr(0, cut),
                        L"mv -T " + exact.substr(cut + 1) + L" " +
                            part.Other.substr(part.Other.rfind(L'\\') + 1),
                        [&] { return SpelledOnDisk(root, part.File); });
    }

    // The file-changed dialog's row of a document, or null.
    const SFileChangeRow* RowOf(CDocument* document) {
        TFileChangedForm* dialog = App->GetFileChangedForm();
        if (!dialog)
            return nullptr;
        const int row = dialog->Model().Find(document->Path);
        return row < 0 ? nullptr : &dialog->Model().Rows()[static_cast<size_t>(row)];
    }

    // Opens Top\Mid\doc.txt, types X, changes the part with the user in
    // another window and brings the document back to the front; then
    // waits for what the program makes of it.
    CDocument* OpenAndChange(const std::wstring& root, const SPart& part, EChange change,
                             bool anything) {
        return OpenAndChange(
            root, [&] { return Change(root, part, change); }, anything);
    }
    CDocument* OpenAndChange(const std::wstring& root, const std::function<bool()>& change,
                             bool anything) {
        bool cancelled = false;
        if (App->OpenDocument(T(root + L"\\" + Own), cancelled, 0, 0, 0, 0) || cancelled) {
            ADD_FAILURE() << "the document does not open";
            return nullptr;
        }
        CDocument* document = Document(DocumentCount() - 1);
        Type(document->Form, L"X");
        CDocument* other = NewDocument();
        other->Form->Show();
        SetForegroundWindow(other->Form->Handle());
        Pump();
        const tlib::TString before = document->Path;
        EXPECT_TRUE(change());
        SetForegroundWindow(document->Form->Handle());
        // A removal is reported by the watch or on the return; a renamed
        // part is followed. Where nothing is to come, the time runs out.
        PumpUntil([&] { return anything && (RowOf(document) || document->Path != before); },
                  anything ? 5000 : 1500);
        Pump();
        return document;
    }

    // Runs `check` for each part of the path removed and renamed in case,
    // each in a tree of its own, and closes everything after each.
    void
    EachChange(const std::function<void(const SPart&, EChange, const std::wstring& root)>& check) {
        for (const SPart& part : Parts) {
            for (EChange change : {EChange::Removed, EChange::RenamedInCase}) {
                const bool removed = change == EChange::Removed;
                SCOPED_TRACE(std::string(part.Name) + (removed ? " removed" : " renamed in case"));
                const std::wstring root =
                    folder.PathOf((removed ? L"r" : L"n") + std::to_wstring(&part - Parts));
                if (!MakeTree(root, part, change))
                    GTEST_SKIP() << "the Unix cp cannot be started here";
                check(part, change, root);
                CloseAll();
            }
        }
    }

    // Closes every document and the dialog for the next case.
    void CloseAll() {
        App->CloseFileChangedForm();
        while (DocumentCount() > 0) {
            Document(0)->Form->SkipSavePrompt = true;
            Document(0)->Form->Close();
            Pump(1);
        }
        boxes.clear();
    }
};

} // namespace

// On a folder that tells letter case apart (Wine's).
TEST_F(PathPartsTest, APartGoneInItsOwnSpellingIsDeletedUnlessItIsTheDocumentsOwnFileRenamed) {
    EachChange([&](const SPart& part, EChange change, const std::wstring& root) {
        const bool removed = change == EChange::Removed;
        CDocument* document = OpenAndChange(root, part, change, true);
        ASSERT_NE(nullptr, document);
        const std::wstring file = root + L"\\" + part.File;
        if (removed) {
            const SFileChangeRow* row = RowOf(document);
            ASSERT_NE(nullptr, row) << "no row in the file-changed dialog";
            EXPECT_STREQ("Deleted", row->ChangeText());
            EXPECT_EQ(root + L"\\" + Own, qb::ToWide(document->Path));
            App->CloseFileChangedForm();
            Pump();
            EXPECT_FALSE(document->Form->Save());
            ASSERT_FALSE(boxes.empty()) << "no box from the save";
            EXPECT_EQ(0u, boxes.back().Text.find("Failed to save document")) << boxes.back().Text;
            EXPECT_NE(std::string::npos,
                      boxes.back().Text.find("\"" + testsupport::Narrow(file) + "\""))
                << boxes.back().Text;
            EXPECT_EQ("other\n", testsupport::ReadBytes(file));
            EXPECT_TRUE(document->Form->Inkwell->GetTextChanged());
        } else {
            EXPECT_EQ(nullptr, RowOf(document)) << "a row in the file-changed dialog";
            EXPECT_EQ(file, qb::ToWide(document->Path));
            const std::string name = testsupport::Narrow(file.substr(file.rfind(L'\\') + 1));
            EXPECT_EQ(name + "* - Quillbox", CaptionOf(document->Form->Handle()));
            EXPECT_TRUE(document->Form->Save());
            EXPECT_EQ("Xmine\n", testsupport::ReadBytes(file));
            EXPECT_TRUE(boxes.empty()) << boxes.front().Text;
        }
        EXPECT_EQ(std::vector<std::wstring>{part.File}, FilesUnder(root));
    });
}

// On Windows another letter case is a spelling of the same name: nothing of
// the above applies, the path stays as it was and the save writes the file
// the name opens.
TEST_F(PathPartsTest, OnWindowsThePathStaysAndTheSaveWritesWhatTheNameOpens) {
    const CLetterCaseAsOnWindows windows;
    EachChange([&](const SPart& part, EChange change, const std::wstring& root) {
        const bool removed = change == EChange::Removed;
        CDocument* document = OpenAndChange(root, part, change, false);
        ASSERT_NE(nullptr, document);
        EXPECT_EQ(root + L"\\" + Own, qb::ToWide(document->Path));
        const SFileChangeRow* row = RowOf(document);
        // What the name opens now is another file's text, or the same.
        if (removed && row)
            EXPECT_STREQ("Modified", row->ChangeText());
        else
            EXPECT_EQ(nullptr, row);
        App->CloseFileChangedForm();
        Pump();
        EXPECT_TRUE(document->Form->Save());
        EXPECT_EQ("Xmine\n", testsupport::ReadBytes(root + L"\\" + part.File));
        EXPECT_EQ(root + L"\\" + Own, qb::ToWide(document->Path));
        EXPECT_TRUE(boxes.empty()) << boxes.front().Text;
    });
}

// Nothing answers to the path any more (its folder Mid removed, an empty
// folder mid beside it): no other file is at stake, so a save creates the
// file, as Windows would, where the system puts it (in mid), and the
// document takes that spelling; so does a Save As onto such a path.
TEST_F(PathPartsTest, ASaveWhereNothingAnswersCreatesTheFileAndTakesItsSpelling) {
    const std::wstring root = folder.PathOf(L"tree");
    MakeTree(root, Parts[0], EChange::RenamedInCase);
    if (!InFolder(root + L"\\Top", L"mkdir mid", [&] { return SpelledOnDisk(root, L"Top\\mid"); }))
        GTEST_SKIP() << "no Unix shell here";
    CDocument* document = OpenAndChange(
        root,
        [&] {
            return testsupport::RunUnixProgramUntil(
                L"rm", {root + L"\\Top\\Mid"}, [&] { return !SpelledOnDisk(root, L"Top\\Mid"); },
                L"-r");
        },
        true);
    ASSERT_NE(nullptr, document);
    const SFileChangeRow* row = RowOf(document);
    ASSERT_NE(nullptr, row);
    EXPECT_STREQ("Deleted", row->ChangeText());
    App->CloseFileChangedForm();
    Pump();
    EXPECT_TRUE(document->Form->Save());
    EXPECT_TRUE(boxes.empty()) << boxes.front().Text;
    const std::wstring file = root + L"\\Top\\mid\\doc.txt";
    EXPECT_EQ("Xmine\n", testsupport::ReadBytes(file));
    EXPECT_EQ(file, qb::ToWide(document->Path));
    EXPECT_EQ("doc.txt - Quillbox", CaptionOf(document->Form->Handle()));
    EXPECT_EQ(std::vector<std::wstring>{L"Top\\mid\\doc.txt"}, FilesUnder(root));

    CDocument* untitled = NewDocument();
    Type(untitled->Form, L"new");
    fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
        dialog.SetFileName(root + L"\\Top\\Mid\\new.txt");
        return true;
    });
    EXPECT_TRUE(untitled->Form->SaveAs());
    fw::TSaveDialog::SetExecuteHandler(nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front().Text;
    const std::wstring created = root + L"\\Top\\mid\\new.txt";
    EXPECT_EQ("new", testsupport::ReadBytes(created));
    EXPECT_EQ(created, qb::ToWide(untitled->Path));
    EXPECT_EQ("new.txt - Quillbox", CaptionOf(untitled->Form->Handle()));
    ASSERT_GE(App->GetRecentDocuments()._GetCount(), 1);
    EXPECT_EQ(created, qb::ToWide(App->GetRecentDocuments()[0].Path));
}

// A save that fails, after the document followed its renamed file or where
// it would create the file in another folder, changes no file's bytes and
// leaves the path as it was; the text stays unsaved.
TEST_F(PathPartsTest, AFailedSaveLeavesEveryFileAndThePath) {
    const SPart& folderPart = Parts[1];
    const std::wstring renamed = folder.PathOf(L"renamed");
    if (!MakeTree(renamed, folderPart, EChange::RenamedInCase))
        GTEST_SKIP() << "no Unix programs here";
    CDocument* document = OpenAndChange(renamed, folderPart, EChange::RenamedInCase, true);
    ASSERT_NE(nullptr, document);
    const std::wstring file = renamed + L"\\" + folderPart.File;
    ASSERT_EQ(file, qb::ToWide(document->Path));
    {
        Codex::CFaultyFileApi faulty;
        faulty.Fail(Codex::EFileCall::Write, ERROR_DISK_FULL);
        Codex::CFileApiOverride use(faulty);
        EXPECT_FALSE(document->Form->Save());
    }
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].Text.find("Failed to save document.")) << boxes[0].Text;
    EXPECT_EQ("mine\n", testsupport::ReadBytes(file));
    EXPECT_EQ(file, qb::ToWide(document->Path));
    EXPECT_TRUE(document->Form->Inkwell->GetTextChanged());
    EXPECT_EQ(std::vector<std::wstring>{folderPart.File}, FilesUnder(renamed));
    CloseAll();

    const std::wstring gone = folder.PathOf(L"gone");
    MakeTree(gone, folderPart, EChange::RenamedInCase);
    ASSERT_TRUE(
        InFolder(gone + L"\\Top", L"mkdir mid", [&] { return SpelledOnDisk(gone, L"Top\\mid"); }));
    document = OpenAndChange(
        gone,
        [&] {
            return testsupport::RunUnixProgramUntil(
                L"rm", {gone + L"\\Top\\Mid"}, [&] { return !SpelledOnDisk(gone, L"Top\\Mid"); },
                L"-r");
        },
        true);
    ASSERT_NE(nullptr, document);
    App->CloseFileChangedForm();
    Pump();
    {
        Codex::CFaultyFileApi faulty;
        faulty.Fail(Codex::EFileCall::Move, ERROR_ACCESS_DENIED);
        Codex::CFileApiOverride use(faulty);
        EXPECT_FALSE(document->Form->Save());
    }
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].Text.find("Failed to save document.")) << boxes[0].Text;
    EXPECT_EQ(gone + L"\\" + Own, qb::ToWide(document->Path));
    EXPECT_TRUE(document->Form->Inkwell->GetTextChanged());
    EXPECT_TRUE(FilesUnder(gone).empty());
}
