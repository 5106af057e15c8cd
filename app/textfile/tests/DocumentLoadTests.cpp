// The document window's load, through a fake window on real files.
#include "app/textfile/DocumentLoad.h"
#include "app/textfile/LoadExceptions.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "base/CFaultyFileApi.h"
#include "base/tests/TestSupport.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>

using namespace tftest;

namespace {

class CFakeWindow : public ILoadWindow {
public:
    tlib::TString path;
    SLoadOptions options;
    SFormatDefaults defaults;
    bool dotLog = true;
    CFakeClassifier classifier;
    CAnswer answer{1};
    std::wstring text = L"old text\n";
    bool changed = false;
    uint8_t encoding = ceUtf16BE, newline = nlMac;
    bool finalNewline = false;
    int cursorX = -1, cursorY = -1;
    int adoptions = 0;
    bool adoptFails = false;
    // What the load said of the file it read.
    CFileStamp loadedStamp;
    bool cutShort = false;
    int filesLoaded = 0;
    // Runs once the file's first block has been read: another program at
    // work while the file loads.
    std::function<void()> afterFirstRead;

    tlib::TString GetPath() override { return path; }
    void SetStoredPath(const tlib::TString& p) override { path = p; }
    SLoadOptions& LoadOptions() override { return options; }
    SFormatDefaults GetFormatDefaults() override { return defaults; }
    bool IsDotLogEnabled() override { return dotLog; }
    ICharClassifier& GetClassifier() override { return classifier; }
    IInvalidCharactersQuestion* GetQuestion() override { return &answer; }
    std::unique_ptr<ITextFileInput> Open(const tlib::TString& p) override {
        std::unique_ptr<ITextFileInput> file(new CWin32FileInput(p));
        if (!afterFirstRead)
            return file;
        return std::unique_ptr<ITextFileInput>(new CInterruptedInput(std::move(file), this));
    }
    void AdoptText(wchar_t* units, int count, int capacity) override {
        std::unique_ptr<wchar_t[]> owned(units);
        if (adoptFails)
            throw std::bad_alloc();
        EXPECT_GE(capacity, count);
        text.assign(units ? units : L"", count);
        adoptions++;
        changed = false;
    }
    bool GetChanged() override { return changed; }
    void SetChanged() override { changed = true; }
    int GetNumLines() override {
        int n = 0;
        for (wchar_t c : text)
            n += c == L'\n';
        return n;
    }
    void InsertLine(int line, const tlib::TString& t) override {
        EXPECT_EQ(line, GetNumLines());
        text += std::wstring(t.GetData(), t.length) + L"\n";
        changed = true;
    }
    void SetCursorLocation(int x, int y) override {
        cursorX = x;
        cursorY = y;
    }
    tlib::TString GetTimeDateStamp() override { return basetest::S(L"12:00 1/2/2026"); }
    void SetFormatItems(uint8_t e, uint8_t n, bool f) override {
        encoding = e;
        newline = n;
        finalNewline = f;
    }
    void FileLoaded(const CFileStamp& stamp, bool cut) override {
        loadedStamp = stamp;
        cutShort = cut;
        filesLoaded++;
    }

private:
    class CInterruptedInput : public ITextFileInput {
    public:
        CInterruptedInput(std::unique_ptr<ITextFileInput> file, CFakeWindow* window)
            : file(std::move(file)), window(window) {}
        uint64_t GetSize() override { return file->GetSize(); }
        uint32_t Read(void* data, uint32_t bytes) override {
            uint32_t got = file->Read(data, bytes);
            if (window->afterFirstRead) {
                std::function<void()> action = std::move(window->afterFirstRead);
                window->afterFirstRead = nullptr;
                action();
            }
            return got;
        }
        CFileStamp GetStamp() override { return file->GetStamp(); }

    private:
        std::unique_ptr<ITextFileInput> file;
        CFakeWindow* window;
    };
};

class DocumentLoadTest : public ::testing::Test {
protected:
    basetest::TempFolder temp;
    CFakeWindow window;

    void File(const wchar_t* name, const std::string& bytes) {
        ASSERT_TRUE(basetest::WriteBytes(temp.PathOf(name), bytes));
        window.path = basetest::T(temp.PathOf(name));
    }
};

} // namespace

TEST_F(DocumentLoadTest, LoadsAndSetsTheItemsAfterTheText) {
    File(L"doc.txt", "\xEF\xBB\xBF"
                     "a\r\nb\r\n");
    EXPECT_FALSE(LoadDocumentFile(window, true));
    EXPECT_EQ(window.text, L"a\nb\n");
    EXPECT_EQ(window.encoding, ceUtf8);
    EXPECT_EQ(window.newline, nlWindows);
    EXPECT_TRUE(window.finalNewline);
    EXPECT_FALSE(window.changed);
    EXPECT_EQ(window.answer.asked, 0);
}

// A cancel or a failure leaves the window as it was: the old text under the
// old format (so the next save cannot write it in the new one).
TEST_F(DocumentLoadTest, ACancelOrAFailureLeavesTheWindowAsItWas) {
    const struct {
        std::string bytes;
        int answer;
        bool fails;
    } rows[] = {
        {"caf\xC3\xA9 \x81\x8D\n", 0, false}, // UTF-8 without a mark: 1252, and 81 asks
        {"\xFF\xFE"
         "a",
         1, true},                     // an odd UTF-16 length
        {"\xFE\xFF\xDC\x00", 1, true}, // a lone surrogate
    };
    for (const auto& r : rows) {
        File(L"doc.txt", r.bytes);
        window.answer.answer = r.answer;
        window.changed = true;
        bool cancelled = false, failed = false;
        try {
            cancelled = LoadDocumentFile(window, true);
        } catch (const TFileLoadException& e) {
            failed = true;
            EXPECT_EQ(e.Kind(), TFileLoadException::InvalidFormat);
        }
        EXPECT_EQ(failed, r.fails);
        EXPECT_EQ(cancelled, !r.fails);
        EXPECT_EQ(window.text, L"old text\n");
        EXPECT_EQ(window.encoding, ceUtf16BE);
        EXPECT_EQ(window.newline, nlMac);
        EXPECT_FALSE(window.finalNewline);
        EXPECT_TRUE(window.changed);
        EXPECT_EQ(window.options.invalidCharacters, 0);
        EXPECT_EQ(window.adoptions, 0);
    }
}

// No room for the editor's own part of a large text: the file is too large,
// and the window keeps what it had.
TEST_F(DocumentLoadTest, NoRoomInTheEditorIsAFileTooLarge) {
    File(L"doc.txt", "abc\n");
    window.adoptFails = true;
    try {
        LoadDocumentFile(window, true);
        ADD_FAILURE() << "loaded";
    } catch (const TFileLoadException& e) {
        EXPECT_EQ(e.Kind(), TFileLoadException::TooLarge);
    }
    EXPECT_EQ(window.text, L"old text\n");
    EXPECT_EQ(window.encoding, ceUtf16BE);
}

TEST_F(DocumentLoadTest, RemovedCharactersMarkTheTextChangedAndTheAnswerIsKept) {
    File(L"doc.txt", "a\x01"
                     "b\n");
    EXPECT_FALSE(LoadDocumentFile(window, true));
    EXPECT_EQ(window.text, L"ab\n");
    EXPECT_TRUE(window.changed);
    EXPECT_EQ(window.options.invalidCharacters, 1);
    // The reload does not ask again.
    EXPECT_FALSE(LoadDocumentFile(window, true));
    EXPECT_EQ(window.answer.asked, 1);
}

TEST_F(DocumentLoadTest, DotLog) {
    const struct {
        std::string bytes;
        bool enabled;
        std::wstring text;
        int cursorY;
    } rows[] = {
        {".LOG\r\nentry\r\n", true, L".LOG\nentry\n12:00 1/2/2026\n", 3},
        {".LOG", true, L".LOG\n12:00 1/2/2026\n", 2},
        {".LOG\n", false, L".LOG\n", -1},
        {".LOG \n", true, L".LOG \n", -1}, // the fake keeps spaces the editor would strip
        {"", true, L"", -1},
    };
    for (const auto& r : rows) {
        File(L"log.txt", r.bytes);
        window.dotLog = r.enabled;
        window.cursorY = -1;
        EXPECT_FALSE(LoadDocumentFile(window, false));
        EXPECT_EQ(window.text, r.text) << r.bytes;
        EXPECT_EQ(window.cursorY, r.cursorY) << r.bytes;
        if (r.cursorY >= 0) {
            EXPECT_EQ(window.cursorX, 0);
            EXPECT_TRUE(window.changed);
        }
    }
}

TEST_F(DocumentLoadTest, TheStoredNameAndMissingFiles) {
    File(L"MixedCase.Txt", "x\n");
    {
        // On Windows another letter case is a spelling of the file.
        Codex::CFaultyFileApi windows;
        windows.SetCaseApart(Codex::CFaultyFileApi::ECase::Alike);
        Codex::CFileApiOverride use(windows);
        window.path = basetest::T(temp.PathOf(L"mixedcase.txt"));
        EXPECT_FALSE(LoadDocumentFile(window, false));
        EXPECT_EQ(basetest::W(window.path), temp.PathOf(L"MixedCase.Txt"));
    }

    // On a folder that tells letter case apart (Wine) it names no file, even
    // though MixedCase.Txt answers to it.
    for (const wchar_t* name : {L"missing.txt", L"missing\\doc.txt", L"mixedcase.txt"}) {
        window.path = basetest::T(temp.PathOf(name));
        try {
            LoadDocumentFile(window, false);
            ADD_FAILURE() << "loaded";
        } catch (const TFileLoadException& e) {
            EXPECT_EQ(e.Kind(), TFileLoadException::NotFound);
            EXPECT_EQ(e.Message(), "TForm1::LoadFile() - File not found");
        }
    }
}

// The load reports the stamp its handle had before the first byte was read
// and whether the file ended early, so that a change made by another
// program while the file loads is told apart from the file left alone.
TEST_F(DocumentLoadTest, TheStampIsTheOpenedFilesAndACutIsReported) {
    // Three blocks of the loader's 1 MiB.
    std::string old;
    while (old.size() < 3 * 1024 * 1024)
        old += "old-line\n";
    const std::wstring path = temp.PathOf(L"big.txt"), replacement = temp.PathOf(L"big.new");
    const struct {
        const char* name;
        std::function<bool()> change; // false: cannot be done here
        bool cutShort;
        bool wholeOldText;
    } rows[] = {
        {"left alone", [] { return true; }, false, true},
        {"rewritten shorter in place", [&] { return basetest::WriteBytes(path, "NEW CONTENT\n"); },
         true, false},
        {"replaced by a rename",
         [&] {
             return basetest::WriteBytes(replacement, "NEW CONTENT\n") &&
                    testsupport::RenameFromOutside(replacement, path);
         },
         false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        File(L"big.txt", old);
        DeleteFileW(replacement.c_str());
        bool changed = false;
        window.afterFirstRead = [&] { changed = r.change(); };
        window.filesLoaded = 0;
        EXPECT_FALSE(LoadDocumentFile(window, false));
        if (!changed) {
            std::printf("[  SKIPPED ] %s: another program's change cannot be made here\n", r.name);
            continue;
        }
        ASSERT_EQ(window.filesLoaded, 1);
        EXPECT_EQ(window.cutShort, r.cutShort);
        const CFileStamp now = CFileStamp::Read(path.c_str());
        EXPECT_TRUE(window.loadedStamp.IsValid());
        EXPECT_EQ(window.loadedStamp == now, std::string(r.name) == "left alone")
            << "the stamp of the file as opened against the file now";
        EXPECT_EQ(window.text.size() == old.size(), r.wholeOldText);
        EXPECT_EQ(window.text.compare(0, 9, L"old-line\n"), 0);
    }
}

// A folder, a pipe or a device never loads as a document: the failure
// names the path, the window keeps what it had, and nothing is read (the
// named pipe is not even connected to).
TEST_F(DocumentLoadTest, NonFilesAreRefusedNamingThePath) {
    CNonFiles nonFiles(temp.PathOf());
    for (const auto& e : nonFiles.entries) {
        window.path = basetest::T(e.path);
        try {
            LoadDocumentFile(window, true);
            ADD_FAILURE() << e.name << " loaded";
        } catch (const TFileLoadException& failure) {
            EXPECT_EQ(failure.Kind(), TFileLoadException::NotAFile) << e.name;
            EXPECT_EQ(failure.Reason(), NotAFileText(basetest::T(e.path), e.kind)) << e.name;
        }
        EXPECT_EQ(window.text, L"old text\n") << e.name;
        EXPECT_EQ(window.adoptions, 0) << e.name;
    }
    EXPECT_FALSE(nonFiles.PipeWasConnected());
    // Opened after its name was checked: the handle's own type refuses it.
    for (const auto& e : nonFiles.entries) {
        if (std::string(e.name) != "fifo")
            continue;
        try {
            CWin32FileInput input(basetest::T(e.path));
            ADD_FAILURE() << "opened";
        } catch (const TFileLoadException& failure) {
            EXPECT_EQ(failure.Kind(), TFileLoadException::NotAFile);
            EXPECT_EQ(failure.Reason(), NotAFileText(basetest::T(e.path), EPathKind::Pipe));
        }
    }
}

TEST(GetStoredFileName, Failures) {
    basetest::TempFolder temp;
    ASSERT_TRUE(basetest::WriteBytes(temp.PathOf(L"a1.txt"), ""));
    ASSERT_TRUE(basetest::WriteBytes(temp.PathOf(L"a2.txt"), ""));
    const struct {
        const wchar_t* name;
        const char* error;
    } rows[] = {{L"none.txt", "FindFirstFileW() failed"},
                {L"a?.txt", "FindNextFile() failed"},
                // Only a look-alike answers (a case-sensitive folder).
                {L"A1.TXT", "FindFirstFileW() failed"}};
    for (const auto& r : rows) {
        try {
            GetStoredFileName(basetest::T(temp.PathOf(r.name)));
            ADD_FAILURE() << basetest::Narrow(r.name);
        } catch (const fw::Exception& e) {
            EXPECT_EQ(e.Message(), r.error);
        }
    }
    // On Windows the name is a1.txt's.
    Codex::CFaultyFileApi windows;
    windows.SetCaseApart(Codex::CFaultyFileApi::ECase::Alike);
    Codex::CFileApiOverride use(windows);
    EXPECT_EQ(basetest::W(GetStoredFileName(basetest::T(temp.PathOf(L"A1.TXT")))),
              temp.PathOf(L"a1.txt"));
}

TEST(GetTimeDateStamp, IsTheTimeAndTheShortDate) {
    auto expected = [] {
        wchar_t time[100], date[100];
        GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, 100);
        GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 100);
        return std::wstring(time) + L" " + date;
    };
    std::wstring before = expected();
    std::wstring stamp = basetest::W(GetTimeDateStamp());
    std::wstring after = expected();
    EXPECT_TRUE(stamp == before || stamp == after) << basetest::Narrow(stamp);
}
