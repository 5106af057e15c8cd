// The document save on real files, with faults injected at every point.
#include "app/textfile/tests/SaveFakes.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "base/CAtomicFile.h"
#include "base/CFaultyFileApi.h"
#include "base/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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
    // How the text source hands out the text (units a read; empty: whole).
    std::vector<uint32_t> sourceBlocks = {7};

    // With the file calls of api, or the fixture's own.
    bool Save(const std::wstring& text = kText, Codex::IFileApi* with = nullptr) {
        CBlockSource source(text, sourceBlocks);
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

// The system's text for a Win32 error, as the failure box shows it.
std::string SystemText(DWORD error) {
    wchar_t text[512] = L"";
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, text, 512, nullptr);
    while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L' '))
        n--;
    return basetest::Narrow(std::wstring(text, n));
}

// The failure box for a failed file call.
std::string FailedBecause(DWORD error) {
    return "Failed to save document.\r\n" + SystemText(error);
}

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
        // A failed file call is named; a short write is a full disk.
        const DWORD error = c.shortWrite ? ERROR_DISK_FULL : c.error;
        EXPECT_EQ(messages.failures, std::vector<std::string>{error ? FailedBecause(error)
                                                                    : "Failed to save document."});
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
    EXPECT_NE(messages.failures[0].find(FailedBecause(ERROR_ACCESS_DENIED) +
                                        "\r\nThe saved text was kept in"),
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

    // An I/O error after the copy has begun on the old bytes: the temporary
    // file is kept and named.
    api.Fail(EFileCall::SetEnd, ERROR_DISK_FULL);
    EXPECT_FALSE(Save(L"x\n"));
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
    EXPECT_EQ(messages.failures, std::vector<std::string>{FailedBecause(ERROR_ACCESS_DENIED)});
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

namespace {

// Lines of `letter` ending in LF, whose CR LF form has at least `bytes`
// bytes.
std::wstring Lines(wchar_t letter, size_t bytes) {
    const std::wstring line = std::wstring(61, letter) + L"\n";
    std::wstring text;
    for (size_t saved = 0; saved < bytes; saved += line.size() + 1)
        text += line;
    return text;
}

// The bytes an ANSI CR LF save writes for text.
std::string SavedBytes(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        if (c == L'\n')
            bytes += '\r';
        bytes += static_cast<char>(c);
    }
    return bytes;
}

// What a file holds, as runs of the old text ('o' lines) and the new one
// ('n' lines): "the old 1572882 bytes", or each run's bytes.
std::string Describe(const std::string& bytes, const std::string& old, const std::string& now) {
    if (bytes == old)
        return "the old " + std::to_string(bytes.size()) + " bytes";
    if (bytes == now)
        return "the whole new " + std::to_string(bytes.size()) + " bytes";
    std::string runs = std::to_string(bytes.size()) + " bytes:";
    size_t start = 0;
    char kind = 0;
    for (size_t i = 0; i <= bytes.size(); i++) {
        const char c = i < bytes.size() ? bytes[i] : 0;
        if (c == '\r' || c == '\n')
            continue;
        if (c != kind) {
            if (kind)
                runs += " " + std::to_string(start) + ".." + std::to_string(i - 1) +
                        (kind == 'o'   ? " old"
                         : kind == 'n' ? " new"
                                       : " other");
            kind = c;
            start = i;
        }
    }
    return runs;
}

std::string OneLine(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, " / ");
    return text;
}

// Arms its faults when the in-place copy opens the target for writing, so
// that they count the copy's own calls only.
class CInPlaceFaults : public CFaultyFileApi {
public:
    std::function<void(CFaultyFileApi&)> arm;

    HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                  DWORD flags) override {
        if (arm && creation == OPEN_EXISTING && (access & GENERIC_WRITE)) {
            arm(*this);
            arm = nullptr;
        }
        return CFaultyFileApi::Create(path, access, share, creation, flags);
    }
};

} // namespace

// A file with two names is written in place. Every injected failure of
// that copy leaves the two names one file; where it came before the first
// old byte was written, the file holds exactly its old bytes and the
// temporary file is gone, otherwise the temporary file, holding the whole
// new text, is kept and named. The box says what failed, a short write as
// a full disk, and the text stays unsaved.
TEST_F(DocumentSaveTest, AFailedInPlaceCopyLeavesTheOldBytesOrKeepsTheWholeText) {
    const std::wstring twin = temp.PathOf(L"twin.txt");
    // 1.5 MiB of old text; the copy goes in blocks of 1 MiB.
    const std::string old = SavedBytes(Lines(L'o', 1536 * 1024));
    const std::wstring grown = Lines(L'n', 3584 * 1024), shrunk = Lines(L'n', 1228 * 1024);
    sourceBlocks.clear();

    const EFileCall write = EFileCall::Write, seek = EFileCall::Seek;
    const DWORD kShort = 0; // a short write: success reported, no error set
    struct SFault {
        EFileCall call;
        uint32_t skip; // calls of that kind let through after the target opens
        DWORD error;   // kShort for a short write
    };
    const struct {
        const char* name;
        const std::wstring* text;
        std::vector<SFault> faults;
        bool keepsOld; // else the temporary file is kept
        DWORD shown;   // the error the box names
    } cases[] = {
        // Grows: 2 MiB beyond the old end (writes 0, 1), then the 1.5 MiB
        // over the old bytes (writes 2, 3).
        {"grows, write error, first block",
         &grown,
         {{write, 0, ERROR_IO_DEVICE}},
         true,
         ERROR_IO_DEVICE},
        {"grows, short write, first block", &grown, {{write, 0, kShort}}, true, ERROR_DISK_FULL},
        {"grows, write error, middle block",
         &grown,
         {{write, 2, ERROR_IO_DEVICE}},
         false,
         ERROR_IO_DEVICE},
        {"grows, short write, middle block", &grown, {{write, 2, kShort}}, false, ERROR_DISK_FULL},
        {"grows, write error, last block",
         &grown,
         {{write, 3, ERROR_IO_DEVICE}},
         false,
         ERROR_IO_DEVICE},
        {"grows, short write, last block", &grown, {{write, 3, kShort}}, false, ERROR_DISK_FULL},
        {"grows, flush of the end",
         &grown,
         {{EFileCall::Flush, 0, ERROR_IO_DEVICE}},
         true,
         ERROR_IO_DEVICE},
        {"grows, flush of the whole",
         &grown,
         {{EFileCall::Flush, 1, ERROR_IO_DEVICE}},
         false,
         ERROR_IO_DEVICE},
        {"grows, close",
         &grown,
         {{EFileCall::Close, 0, ERROR_INVALID_HANDLE}},
         false,
         ERROR_INVALID_HANDLE},
        {"grows, seek to learn the size", &grown, {{seek, 0, ERROR_SEEK}}, true, ERROR_SEEK},
        {"grows, seek to the overlapping part", &grown, {{seek, 4, ERROR_SEEK}}, true, ERROR_SEEK},
        {"grows, short write, then SetEndOfFile of the cut-back",
         &grown,
         {{write, 0, kShort}, {EFileCall::SetEnd, 0, ERROR_IO_DEVICE}},
         false,
         ERROR_DISK_FULL},
        {"grows, short write, then the cut-back's seek",
         &grown,
         {{write, 0, kShort}, {seek, 4, ERROR_SEEK}},
         false,
         ERROR_DISK_FULL},
        // Shrinks: 1.2 MiB over the old bytes (writes 0, 1), then the end.
        {"shrinks, write error, first block",
         &shrunk,
         {{write, 0, ERROR_IO_DEVICE}},
         false,
         ERROR_IO_DEVICE},
        {"shrinks, short write, first block",
         &shrunk,
         {{write, 0, kShort}},
         false,
         ERROR_DISK_FULL},
        {"shrinks, write error, last block",
         &shrunk,
         {{write, 1, ERROR_IO_DEVICE}},
         false,
         ERROR_IO_DEVICE},
        {"shrinks, SetEndOfFile",
         &shrunk,
         {{EFileCall::SetEnd, 0, ERROR_IO_DEVICE}},
         false,
         ERROR_IO_DEVICE},
        {"shrinks, flush",
         &shrunk,
         {{EFileCall::Flush, 0, ERROR_IO_DEVICE}},
         false,
         ERROR_IO_DEVICE},
        {"shrinks, seek to learn the size", &shrunk, {{seek, 0, ERROR_SEEK}}, true, ERROR_SEEK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(twin.c_str());
        ASSERT_TRUE(basetest::WriteBytes(target, old));
        if (!CreateHardLinkW(twin.c_str(), target.c_str(), nullptr))
            GTEST_SKIP() << "no second name can be made here (error " << GetLastError() << ")";
        const std::string now = SavedBytes(*c.text);
        CInPlaceFaults faults;
        const std::vector<SFault> armed = c.faults;
        faults.arm = [armed](CFaultyFileApi& api) {
            for (const SFault& f : armed) {
                if (f.call == EFileCall::Write && f.error == kShort)
                    api.ShortWrites(f.skip);
                else
                    api.Fail(f.call, f.error, f.skip, 1);
            }
        };
        messages.failures.clear();
        EXPECT_FALSE(Save(*c.text, &faults));
        EXPECT_EQ(document.endings.back(), true) << "the text stays unsaved";
        ExpectIdle();

        Codex::SFileKey a, b;
        ASSERT_TRUE(Codex::IFileApi::System().Identify(target.c_str(), &a));
        ASSERT_TRUE(Codex::IFileApi::System().Identify(twin.c_str(), &b));
        EXPECT_TRUE(a.SameFile(b) && a.links == 2) << "the names are no longer one file";
        const std::string bytes = basetest::ReadBytes(target);
        EXPECT_TRUE(basetest::ReadBytes(twin) == bytes);
        ASSERT_EQ(messages.failures.size(), 1u);
        const std::string box = messages.failures[0];
        const std::string reason = FailedBecause(c.shown);
        EXPECT_EQ(box.substr(0, reason.size()), reason) << box;
        std::vector<std::wstring> files = temp.Files();
        if (c.keepsOld) {
            EXPECT_TRUE(bytes == old) << Describe(bytes, old, now);
            EXPECT_EQ(files, (std::vector<std::wstring>{L"doc.txt", L"twin.txt"}));
            EXPECT_EQ(box, reason);
            for (const std::wstring& name : files)
                if (name != L"doc.txt" && name != L"twin.txt")
                    DeleteFileW(temp.PathOf(name.c_str()).c_str());
        } else {
            ASSERT_EQ(files.size(), 3u);
            files.erase(std::remove(files.begin(), files.end(), L"doc.txt"), files.end());
            files.erase(std::remove(files.begin(), files.end(), L"twin.txt"), files.end());
            ASSERT_EQ(files.size(), 1u);
            const std::wstring kept = files[0];
            EXPECT_TRUE(basetest::ReadBytes(temp.PathOf(kept.c_str())) == now)
                << "the kept file holds the whole new text";
            const std::string named = "\r\nThe saved text was kept in \"";
            EXPECT_EQ(box.substr(reason.size(), named.size()), named) << box;
            const std::string tail = "\\" + basetest::Narrow(kept) + "\".";
            EXPECT_TRUE(box.size() > tail.size() &&
                        box.compare(box.size() - tail.size(), tail.size(), tail) == 0)
                << box;
            DeleteFileW(temp.PathOf(kept.c_str()).c_str());
        }
        std::printf("  %-55s doc.txt = twin.txt: %s | box: %s\n", c.name,
                    Describe(bytes, old, now).c_str(), OneLine(box).c_str());

        // Without the fault the same save writes all of it, into the one file.
        EXPECT_TRUE(Save(*c.text, &api));
        EXPECT_TRUE(basetest::ReadBytes(target) == now);
        ASSERT_TRUE(Codex::IFileApi::System().Identify(target.c_str(), &a));
        EXPECT_TRUE(a.SameFile(b) && a.links == 2) << "the names are no longer one file";
        EXPECT_EQ(temp.Files(), (std::vector<std::wstring>{L"doc.txt", L"twin.txt"}));
    }
    DeleteFileW(twin.c_str());
}

// The refusal's words for one, two and three files that answer to the
// name, whatever order they were found in.
TEST(LookAlikeRefusal, NamesEveryFileInOneOrder) {
    const struct {
        std::vector<const wchar_t*> found;
        std::string text;
    } rows[] = {
        {{L"C:\\d\\a.txt"},
         "Failed to save document: \"C:\\d\\A.TXT\" cannot be created beside \"C:\\d\\a.txt\", "
         "whose name differs only in letter case; that file was left as it is."},
        {{L"C:\\d\\a.txt", L"C:\\d\\A.txt"},
         "Failed to save document: \"C:\\d\\A.TXT\" cannot be created beside \"C:\\d\\A.txt\" "
         "and \"C:\\d\\a.txt\", whose names differ only in letter case; those files were left "
         "as they are."},
        {{L"C:\\d\\a.txt", L"C:\\d\\a.TXT", L"C:\\d\\A.txt"},
         "Failed to save document: \"C:\\d\\A.TXT\" cannot be created beside \"C:\\d\\A.txt\", "
         "\"C:\\d\\a.TXT\" and \"C:\\d\\a.txt\", whose names differ only in letter case; those "
         "files were left as they are."},
    };
    for (const auto& r : rows) {
        std::vector<tlib::TString> found;
        for (const wchar_t* path : r.found)
            found.push_back(basetest::S(path));
        EXPECT_EQ(r.text, LookAlikeRefusal(basetest::S(L"C:\\d\\A.TXT"), found));
    }
}

// The document's file has gone and only names that differ in letter case
// answer to its name (a case-sensitive folder under Wine): the save stops
// with a box that names the file and every one that answers to it, leaves
// them as they are and keeps the text unsaved. On Windows the names are one
// file, which the save writes.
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

    // A second one beside it (which only another program can make).
    if (testsupport::WriteFromOutside(temp.Path(), L"DOC.txt", "another\n")) {
        messages.failures.clear();
        const std::wstring upper = temp.PathOf(L"DOC.txt");
        EXPECT_FALSE(Save());
        EXPECT_EQ(messages.failures,
                  std::vector<std::string>{
                      "Failed to save document: \"" + basetest::Narrow(target) +
                      "\" cannot be created beside \"" + basetest::Narrow(upper) + "\" and \"" +
                      basetest::Narrow(lower) +
                      "\", whose names differ only in letter case; those files were left as they "
                      "are."});
        EXPECT_EQ(basetest::ReadBytes(lower), kOriginal);
        EXPECT_EQ(basetest::ReadBytes(upper), "another\n");
        EXPECT_EQ(temp.Files(), (std::vector<std::wstring>{L"DOC.txt", L"doc.TXT"}));
        ExpectIdle();
        DeleteFileW(upper.c_str());
    } else {
        std::printf("  two names that differ only in letter case cannot be made here\n");
    }

    CFaultyFileApi windows;
    windows.SetCaseApart(CFaultyFileApi::ECase::Alike);
    EXPECT_TRUE(Save(kText, &windows));
    EXPECT_EQ(basetest::ReadBytes(lower), kSaved);
    EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"doc.TXT"});
}
