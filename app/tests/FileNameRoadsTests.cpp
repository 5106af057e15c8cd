// File names outside the Basic Multilingual Plane on every road of a file:
// the command line of a start, the hand-off of a second start, a drop, the
// recent list read back from its file, Save and Save As. A surrogate pair is
// two UTF-16 units that must reach the file system as they are; only the
// texts shown to the user (captions, boxes) show each unit as "?".
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/HandoffRecord.h"
#include "app/StartUp.h"
#include "app/logic/PathText.h"
#include "editor-control/view/JInkwell.h"
#include "framework/SaveDialog.h"
#include "tests/support/TStringText.h"

#include <shlobj.h>

namespace {

using testsupport::T;

const std::wstring Smile = L"\U0001F642";
const std::wstring PairFolder = L"d" + Smile + Smile;

struct SName {
    std::wstring Name; // relative to the test's folder
    const char* Caption;
};

// A pair as the whole name, inside a name, right before the extension, and
// in a folder's name too.
const SName Names[] = {
    {Smile + L".txt", "??.txt - Quillbox"},
    {L"a" + Smile + L"b.txt", "a??b.txt - Quillbox"},
    {L"name" + Smile + L".txt", "name??.txt - Quillbox"},
    {PairFolder + L"\\x" + Smile + L".txt", "x??.txt - Quillbox"},
};

std::wstring Text(TForm1* form) {
    return std::wstring(form->Inkwell->GetText(), form->Inkwell->GetTextSize());
}

class FileNameRoadsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(folder.PathOf(PairFolder).c_str(), nullptr));
        // Closing the last document then leaves the program running.
        WelcomeForm->Show();
        Pump();
    }
    void TearDown() override {
        fw::TSaveDialog::SetExecuteHandler(nullptr);
        AppTest::TearDown();
    }
    // The one open document is the file at path, loaded whole; it is closed.
    void ExpectOpenedAndClose(const std::wstring& path, const SName& name, const char* road) {
        SCOPED_TRACE(road);
        ASSERT_EQ(1, DocumentCount());
        CDocument* document = Document(0);
        EXPECT_EQ(path, qb::ToWide(document->Path));
        EXPECT_EQ(L"text\n", Text(document->Form));
        EXPECT_EQ(name.Caption, document->Form->Caption());
        ASSERT_GE(App->GetRecentDocuments()._GetCount(), 1);
        EXPECT_EQ(path, qb::ToWide(App->GetRecentDocuments()[0].Path));
        document->Form->Close();
        Pump();
        EXPECT_EQ(0, DocumentCount());
    }
};

} // namespace

TEST_F(FileNameRoadsTest, NamesOutsideTheBmpOpenByEveryRoad) {
    qb::InstallApplicationWindowProc();
    for (const SName& name : Names) {
        SCOPED_TRACE(testsupport::Narrow(name.Name));
        const std::wstring path = folder.Write(name.Name, "text\n");
        const std::wstring commandLine = L"Quillbox.exe \"" + name.Name + L"\"";

        EXPECT_EQ(1, App->ParseCommandLine(T(folder.Path()), T(commandLine)));
        ExpectOpenedAndClose(path, name, "command line");

        std::vector<unsigned char> record = qb::BuildHandoffRecord(folder.Path(), commandLine);
        COPYDATASTRUCT data = {0, static_cast<DWORD>(record.size()), record.data()};
        EXPECT_EQ(1, SendMessageW(fw::Application().Handle(), WM_COPYDATA, 0,
                                  reinterpret_cast<LPARAM>(&data)));
        Pump();
        ExpectOpenedAndClose(path, name, "hand-off");

        TForm1* untitled = NewDocument()->Form;
        SendMessageW(untitled->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({path})), 0);
        Pump();
        untitled->Close();
        Pump();
        ExpectOpenedAndClose(path, name, "drop");

        // The list as the next start reads it from its file.
        App->LoadRecentDocuments();
        ASSERT_GE(App->GetRecentDocuments()._GetCount(), 1);
        EXPECT_EQ(path, qb::ToWide(App->GetRecentDocuments()[0].Path));
        EXPECT_EQ(qb::ToWide(FileNamePart(T(path))), qb::ToWide(App->GetRecentDocuments()[0].Name));
        App->OpenRecentDocument(0, false);
        Pump();
        ExpectOpenedAndClose(path, name, "recent list");
    }
    EXPECT_TRUE(boxes.empty()) << BoxTexts().front();
}

TEST_F(FileNameRoadsTest, NamesOutsideTheBmpSaveAndSaveAs) {
    int index = 0;
    for (const SName& name : Names) {
        SCOPED_TRACE(testsupport::Narrow(name.Name));
        const std::wstring path = folder.Write(name.Name, "text\n");
        CDocument* document = Open(path);
        ASSERT_NE(nullptr, document);
        TForm1* form = document->Form;
        Type(form, L"x");
        EXPECT_TRUE(form->Save());
        EXPECT_EQ("xtext\n", testsupport::ReadBytes(path));

        // Save As starts from the document's path and writes the one chosen.
        const std::wstring target =
            folder.PathOf(PairFolder + L"\\as" + std::to_wstring(index++) + Smile + L".txt");
        std::wstring offered;
        fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
            offered = dialog.FileName();
            dialog.SetFileName(target);
            return true;
        });
        Type(form, L"y");
        EXPECT_TRUE(form->SaveAs());
        EXPECT_EQ(path, offered);
        EXPECT_EQ("xytext\n", testsupport::ReadBytes(target));
        EXPECT_EQ("xtext\n", testsupport::ReadBytes(path));
        EXPECT_EQ(target, qb::ToWide(document->Path));
        EXPECT_EQ(target, qb::ToWide(App->GetRecentDocuments()[0].Path));
        form->Close();
        Pump();
    }
    // Nothing else was written: no file under a cut name, no temporary file.
    EXPECT_EQ((std::vector<std::wstring>{L"a" + Smile + L"b.txt", PairFolder,
                                         L"name" + Smile + L".txt", Smile + L".txt"}),
              folder.Files());
    EXPECT_TRUE(boxes.empty()) << BoxTexts().front();
}
