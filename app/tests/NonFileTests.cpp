// Things that are not files, on the roads of opening (the command line, as
// a second start hands it over too, and the open of a path) and on Save:
// each is refused in a box that names the path as it was handed over, no
// document opens, and a document's text stays unsaved in its window.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "editor-control/view/JInkwell.h"
#include "tests/support/TStringText.h"

#include <cstdio>

namespace {

using testsupport::T;

struct SNonFile {
    std::string name;
    std::wstring path;
    const char* what;
};

class NonFileTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        pipeName = L"\\\\.\\pipe\\quillbox-app-test-" + std::to_wstring(GetCurrentProcessId());
        pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512,
                                0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
        ASSERT_TRUE(CreateDirectoryW(folder.PathOf(L"sub").c_str(), nullptr));
        nonFiles = {{"folder", folder.PathOf(L"sub"), "a folder"},
                    {"character device", L"Z:\\dev\\null", "a device"},
                    {"named pipe", pipeName, "a pipe"},
                    {"NUL", folder.PathOf(L"NUL"), "a device"},
                    {"COM1", folder.PathOf(L"COM1"), "a device"}};
        fifo = folder.PathOf(L"fifo.txt");
        if (testsupport::MakeFifo(fifo))
            nonFiles.push_back({"fifo", fifo, "a pipe"});
        else
            std::printf("[  SKIPPED ] no FIFO can be made here\n");
    }
    void TearDown() override {
        CloseHandle(pipe);
        testsupport::RemoveFifo(fifo);
        AppTest::TearDown();
    }
    static std::string Refusal(const char* start, const SNonFile& nonFile) {
        return std::string(start) + "\"" + testsupport::Narrow(nonFile.path) + "\" is " +
               nonFile.what + ", not a file.";
    }

    std::wstring pipeName, fifo;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    std::vector<SNonFile> nonFiles;
};

} // namespace

TEST_F(NonFileTest, OpeningSaysWhatThePathIs) {
    for (const SNonFile& nonFile : nonFiles) {
        SCOPED_TRACE(nonFile.name);
        boxes.clear();
        EXPECT_EQ(0, App->ParseCommandLine(T(folder.Path()),
                                           T(L"Quillbox.exe \"" + nonFile.path + L"\"")));
        bool cancelled = false;
        EXPECT_TRUE(App->OpenDocument(T(nonFile.path), cancelled, 0, 0, 0, 0));
        EXPECT_EQ(0, DocumentCount());
        const std::string refusal = Refusal("Failed to open file: ", nonFile);
        EXPECT_EQ((std::vector<std::string>{refusal, refusal}), BoxTexts());
    }
}

TEST_F(NonFileTest, SavingSaysWhatThePathIsAndKeepsTheText) {
    for (const SNonFile& nonFile : nonFiles) {
        SCOPED_TRACE(nonFile.name);
        boxes.clear();
        CDocument* document = NewDocument();
        TForm1* form = document->Form;
        Type(form, L"kept");
        ASSERT_FALSE(document->SetPath(T(nonFile.path)));
        EXPECT_FALSE(form->Save());
        EXPECT_EQ(std::vector<std::string>{Refusal("Failed to save document: ", nonFile)},
                  BoxTexts());
        EXPECT_TRUE(form->Inkwell->GetTextChanged());
        EXPECT_EQ(L"kept\n", std::wstring(form->Inkwell->GetText(), form->Inkwell->GetTextSize()));
        form->CloseWithoutSaving();
        Pump();
    }
    // Nothing was written: no temporary file either.
    for (const std::wstring& name : folder.Files())
        EXPECT_TRUE(name == L"sub" || name == L"fifo.txt") << testsupport::Narrow(name);
}
