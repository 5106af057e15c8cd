// The document save on real files, with faults injected at every point.
#include "app/textfile/tests/SaveFakes.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "base/CAtomicFile.h"
#include "base/CFaultyFileApi.h"
#include "base/tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace tftest;
using Codex::CFaultyFileApi;
using Codex::EFileCall;

namespace {

const std::string kOriginal = "the original\r\n";
const std::wstring kText = L"line one\nline two\n";
const std::string kSaved = "line one\r\nline two\r\n";

class DocumentSaveTest : public ::testing::Test {
protected:
    basetest::TempFolder temp, fallback;
    std::wstring target = temp.PathOf(L"doc.txt");
    CFakeDocument document;
    CFakePlugins plugins;
    CMessages messages;
    CSavePipeline pipeline{&plugins, messages};
    CFaultyFileApi api;

    // With the file calls of api, or the fixture's own.
    bool Save(const std::wstring& text = kText, Codex::IFileApi* with = nullptr) {
        CBlockSource source(text, {7});
        SDocumentSave save;
        save.pipeline = &pipeline;
        save.document = &document;
        save.format.encoding = ceAnsi;
        save.format.newline = nlWindows;
        save.format.finalNewline = true;
        save.path = basetest::T(target);
        save.text = &source;
        save.box = &messages;
        save.api = with ? with : &api;
        save.fallbackFolder = basetest::T(fallback.Path() + L"\\\\");
        return SaveDocumentFile(save);
    }

    void ExpectIdle() {
        EXPECT_FALSE(pipeline.IsSaving());
        EXPECT_FALSE(document.watchSuspended);
        EXPECT_EQ(document.blocks, 0);
    }
};

} // namespace

TEST_F(DocumentSaveTest, SavesNewAndExistingFiles) {
    EXPECT_TRUE(Save());
    EXPECT_EQ(basetest::ReadBytes(target), kSaved);
    ASSERT_TRUE(basetest::WriteBytes(target, kOriginal));
    EXPECT_TRUE(Save(L"x\n"));
    EXPECT_EQ(basetest::ReadBytes(target), "x\r\n");
    EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.txt"});
    EXPECT_TRUE(messages.failures.empty());
    EXPECT_EQ(document.endings, (std::vector<bool>{false, false}));
    ExpectIdle();
}

// A folder, a pipe or a device is no file to save to: the box names the
// path, nothing begins (no plug-in is asked, nothing is written) and the
// text stays unsaved.
TEST_F(DocumentSaveTest, NonFilesAreRefusedNamingThePath) {
    CNonFiles nonFiles(temp.PathOf());
    const std::vector<std::wstring> before = temp.Files();
    for (const auto& e : nonFiles.entries) {
        target = e.path;
        messages.failures.clear();
        EXPECT_FALSE(Save()) << e.name;
        EXPECT_EQ(messages.failures,
                  std::vector<std::string>{"Failed to save document: " +
                                           NotAFileText(basetest::T(e.path), e.kind) + "."})
            << e.name;
        EXPECT_TRUE(document.endings.empty()) << e.name;
        ExpectIdle();
    }
    EXPECT_EQ(temp.Files(), before);
    EXPECT_FALSE(nonFiles.PipeWasConnected());
}

// Each fault: the original stays byte for byte, no temporary file is left,
// the save state is idle, and the next save succeeds.
TEST_F(DocumentSaveTest, FaultsLeaveTheOriginal) {
    struct Case {
        const char* name;
        CPluginStage::EFault stage;
        EThrow kind;
        EFileCall call;
        DWORD error;
        bool shortWrite;
    };
    const EFileCall none = EFileCall::Count;
    const Case cases[] = {
        {"stage fails", CPluginStage::Result, EThrow::None, none, 0, false},
        {"stage throws TException", CPluginStage::Throws, EThrow::TException, none, 0, false},
        {"stage throws framework", CPluginStage::Throws, EThrow::Framework, none, 0, false},
        {"stage throws bad_alloc", CPluginStage::Throws, EThrow::BadAlloc, none, 0, false},
        {"stage throws int", CPluginStage::Throws, EThrow::Int, none, 0, false},
        {"stage drops the final LF", CPluginStage::NoFinalLf, EThrow::None, none, 0, false},
        {"stage writes a lone surrogate", CPluginStage::LoneSurrogate, EThrow::None, none, 0,
         false},
        {"write fails", CPluginStage::None, EThrow::None, EFileCall::Write, ERROR_DISK_FULL, false},
        {"short write", CPluginStage::None, EThrow::None, none, 0, true},
        {"flush fails", CPluginStage::None, EThrow::None, EFileCall::Flush, ERROR_IO_DEVICE, false},
        {"close fails", CPluginStage::None, EThrow::None, EFileCall::Close, ERROR_INVALID_HANDLE,
         false},
        {"replace fails", CPluginStage::None, EThrow::None, EFileCall::Replace, ERROR_ACCESS_DENIED,
         false},
        {"replace fails, no move either", CPluginStage::None, EThrow::None, EFileCall::Move,
         ERROR_ACCESS_DENIED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(basetest::WriteBytes(target, kOriginal));
        plugins.stages.clear();
        CPluginStage::EFault fault = c.stage;
        EThrow kind = c.kind;
        plugins.stages.push_back([=] { return new CPluginStage(Plugin(1), fault, kind); });
        if (c.call != none)
            api.Fail(c.call, c.error);
        if (c.call == EFileCall::Move)
            api.Fail(EFileCall::Replace, ERROR_NOT_SUPPORTED);
        if (c.shortWrite)
            api.ShortWrites();
        messages.failures.clear();
        EXPECT_FALSE(Save());
        EXPECT_EQ(messages.failures, std::vector<std::string>{"Failed to save document."});
        EXPECT_EQ(basetest::ReadBytes(target), kOriginal);
        EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.txt"});
        ExpectIdle();
        EXPECT_EQ(document.endings.back(), true);
        api.Heal();
        plugins.stages.clear();
        EXPECT_TRUE(Save());
        EXPECT_EQ(basetest::ReadBytes(target), kSaved);
    }
}

TEST_F(DocumentSaveTest, WhenTheOriginalMayBeGoneTheMoveFinishesOrTheCopyIsKept) {
    ASSERT_TRUE(basetest::WriteBytes(target, kOriginal));
    api.Fail(EFileCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    EXPECT_TRUE(Save());
    EXPECT_EQ(basetest::ReadBytes(target), kSaved);

    api.Fail(EFileCall::Move, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Save(L"new\n"));
    ASSERT_EQ(messages.failures.size(), 1u);
    EXPECT_NE(messages.failures[0].find("Failed to save document.\r\nThe saved text was kept in"),
              std::string::npos);
    std::vector<std::wstring> files = temp.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(basetest::ReadBytes(temp.PathOf(files[1].c_str())), "new\r\n");
    EXPECT_NE(messages.failures[0].find(basetest::Narrow(files[1])), std::string::npos);
    ExpectIdle();
}

TEST_F(DocumentSaveTest, ATargetHeldOpenWithoutDeleteSharingIsWrittenInPlace) {
    ASSERT_TRUE(basetest::WriteBytes(target, "a longer original text\r\n"));
    HANDLE other = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Save(L"short\n"));
    EXPECT_EQ(basetest::ReadBytes(target), "short\r\n");
    EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.txt"});

    // An I/O error during the copy: the temporary file is kept and named.
    api.Fail(EFileCall::SetEnd, ERROR_DISK_FULL);
    EXPECT_FALSE(Save(L"third version\n"));
    ASSERT_EQ(messages.failures.size(), 1u);
    EXPECT_NE(messages.failures[0].find("kept in"), std::string::npos);
    EXPECT_EQ(temp.Files().size(), 2u);
    CloseHandle(other);
    ExpectIdle();
}

TEST_F(DocumentSaveTest, AFolderThatRefusesNewFilesGetsACopyInPlace) {
    ASSERT_TRUE(basetest::WriteBytes(target, kOriginal));
    api.Fail(EFileCall::Create, ERROR_ACCESS_DENIED, 0, 1);
    EXPECT_TRUE(Save());
    EXPECT_EQ(basetest::ReadBytes(target), kSaved);
    EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.txt"});
    EXPECT_TRUE(fallback.Files().empty());

    // Nowhere to make a temporary file: the "no sink" box.
    api.Fail(EFileCall::Create, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Save(L"never\n"));
    EXPECT_EQ(messages.failures,
              std::vector<std::string>{"Failed to save document: Unable to create file."});
    EXPECT_EQ(basetest::ReadBytes(target), kSaved);
    // A new file in such a folder.
    messages.failures.clear();
    target = temp.PathOf(L"new.txt");
    EXPECT_FALSE(Save());
    EXPECT_EQ(messages.failures,
              std::vector<std::string>{"Failed to save document: Unable to create file."});
    ExpectIdle();
}

TEST_F(DocumentSaveTest, RefusalsShowTheirOwnTextAndAnotherSaveIsRefused) {
    ASSERT_TRUE(basetest::WriteBytes(target, kOriginal));
    // Refused before the save begins, and while the handlers are collected.
    struct SCase {
        bool before;
        const char* text;
    } cases[] = {{true, "A plug-in is still busy."}, {false, "The plug-in is busy."}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.text);
        messages.failures.clear();
        plugins.refuseBefore = test.before;
        plugins.refuse = !test.before;
        EXPECT_FALSE(Save());
        EXPECT_EQ(messages.failures, std::vector<std::string>{test.text});
        EXPECT_EQ(basetest::ReadBytes(target), kOriginal);
        EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.txt"}) << "no temporary file";
        EXPECT_EQ(test.before, document.endings.empty()) << "the watch was never suspended";
        ExpectIdle();
    }
    plugins.refuse = plugins.refuseBefore = false;

    CSaveScope running = pipeline.BeginSave(&document, SSaveFormat());
    try {
        Save();
        ADD_FAILURE();
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "Document already saving");
    }
    running.End(true);
    EXPECT_EQ(basetest::ReadBytes(target), kOriginal);
}

TEST_F(DocumentSaveTest, ReadOnlyTargetsAreNotReplaced) {
    ASSERT_TRUE(basetest::WriteBytes(target, kOriginal));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(Save());
    EXPECT_EQ(messages.failures, std::vector<std::string>{"Failed to save document."});
    EXPECT_EQ(basetest::ReadBytes(target), kOriginal);
    EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.txt"});
}

// A 1 MB text reaches the system in blocks, in every format: at most one
// write per 64 KiB of output, plus two.
TEST_F(DocumentSaveTest, WritesReachTheSystemInBlocks) {
    std::wstring text;
    while (text.size() < 1000000)
        text += L"some words, a tab\there, an \x00E9 and \x20AC\n";
    for (uint8_t encoding = ceAnsi; encoding <= ceUtf8; encoding++) {
        for (uint8_t newline = nlUnix; newline <= nlMac; newline++) {
            CFaultyFileApi counting;
            CBlockSource source(text);
            SDocumentSave save;
            save.pipeline = &pipeline;
            save.document = &document;
            save.format.encoding = encoding;
            save.format.newline = newline;
            save.path = basetest::T(target);
            save.text = &source;
            save.box = &messages;
            save.api = &counting;
            ASSERT_TRUE(SaveDocumentFile(save));
            size_t size = basetest::ReadBytes(target).size();
            EXPECT_LE(counting.Calls(EFileCall::Write), size / 65536 + 2)
                << int(encoding) << "/" << int(newline) << ": " << size << " bytes";
        }
    }
}

TEST_F(DocumentSaveTest, TheHolderOfTheTargetSeesTheNewBytes) {
    ASSERT_TRUE(basetest::WriteBytes(target, kOriginal));
    HANDLE other = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Save());
    char bytes[64] = {};
    DWORD got = 0;
    SetFilePointer(other, 0, nullptr, FILE_BEGIN);
    ASSERT_TRUE(ReadFile(other, bytes, sizeof bytes, &got, nullptr));
    EXPECT_EQ(std::string(bytes, got), kSaved);
    CloseHandle(other);
}

// Another program puts a file under the name while the text is written:
// the save stops, says so, leaves that file as it is and keeps the text
// unsaved.
TEST_F(DocumentSaveTest, ANameTakenByAnotherFileIsLeftAlone) {
    ASSERT_TRUE(basetest::WriteBytes(target, kOriginal));
    class CRenameOver : public CFaultyFileApi {
    public:
        std::wstring from, to;
        BOOL Flush(HANDLE handle) override {
            MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
            return CFaultyFileApi::Flush(handle);
        }
    } renaming;
    renaming.from = temp.Write(L"theirs.tmp", "theirs");
    renaming.to = target;
    EXPECT_FALSE(Save(kText, &renaming));
    EXPECT_EQ(messages.failures,
              std::vector<std::string>{
                  "Failed to save document: \"" +
                  basetest::Narrow(basetest::W(Codex::CAtomicFile::FileOf(basetest::T(target)))) +
                  "\" now names another file, which was left as it is."});
    EXPECT_EQ(basetest::ReadBytes(target), "theirs");
    EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.txt"});
    EXPECT_EQ(document.endings, std::vector<bool>{true});
    ExpectIdle();
}

// The document's file has gone and only a name that differs in letter case
// answers to its name (a case-sensitive folder under Wine): the save stops
// with a box that names both files, leaves the other file as it is and
// keeps the text unsaved. On Windows the two names are one file, which the
// save writes.
TEST_F(DocumentSaveTest, AFileThatOnlyAnswersToTheNameIsLeftAlone) {
    const std::wstring lower = temp.Write(L"doc.TXT", kOriginal);
    EXPECT_FALSE(Save());
    EXPECT_EQ(messages.failures,
              std::vector<std::string>{"Failed to save document: \"" + basetest::Narrow(target) +
                                       "\" cannot be created beside \"" + basetest::Narrow(lower) +
                                       "\", whose name differs only in letter case; that file "
                                       "was left as it is."});
    EXPECT_EQ(basetest::ReadBytes(lower), kOriginal);
    EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.TXT"});
    EXPECT_EQ(document.endings, std::vector<bool>{true});
    ExpectIdle();

    CFaultyFileApi windows;
    windows.SetCaseApart(CFaultyFileApi::ECase::Alike);
    EXPECT_TRUE(Save(kText, &windows));
    EXPECT_EQ(basetest::ReadBytes(lower), kSaved);
    EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.TXT"});
}
