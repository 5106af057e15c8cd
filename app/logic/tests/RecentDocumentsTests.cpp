/*
 * Tests the recent-documents feature at three levels. The first is the byte format handled by
 * ReadRecentDocuments and WriteRecentDocuments: a little-endian 32-bit count, then entries that
 * are each a 32-bit unit count followed by that many 16-bit units. The second is
 * CRecentDocumentList with its nine-entry, most-recent-first, case-insensitive rules. The third is
 * CRecentDocuments, which keeps that list in a file in a temporary folder and in a registry copy.
 * It is driven through a fake site that hands out the folder and records change notices and
 * failure messages. File-call overrides make writes fail at a chosen call or byte, so tests can
 * check that a failed write leaves the old file and no other file behind.
 */
#include "tests/support/CScratchRegistryKey.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/TStringText.h"
#include "tests/support/TestFiles.h"

#include "app/logic/CRecentDocumentList.h"
#include "app/logic/CRecentDocuments.h"
#include "app/logic/RecentDocumentsFile.h"

#include "base/CFaultyFileApi.h"
#include "base/IFileApi.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Little-endian builders for list files.
std::string U32(uint32_t v) {
    // Low byte first: char(v) keeps only the low eight bits of each shift, so U32(10) gives the
    // bytes 0A 00 00 00.
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
// Each unit becomes two bytes, low then high, so surrogates and NULs are written unit by unit
// exactly as they stand in the string.
std::string Units(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += std::string{char(c), char(c >> 8)};
    return out;
}
// The length field counts 16-bit units, not bytes: Entry(L"C:\\a.txt") is U32(8) followed by 16
// bytes.
std::string Entry(const std::wstring& path) {
    return U32(uint32_t(path.size())) + Units(path);
}

// Turns the items into plain wide strings so whole lists can be compared with EXPECT_EQ and
// printed when they differ.
std::vector<std::wstring> Paths(const tlib::TArray<CRecentDocument>& items) {
    std::vector<std::wstring> out;
    for (int32_t i = 0; i < items._GetCount(); ++i)
        out.push_back(W(items[i].Path));
    return out;
}

// Hands raw bytes to the reader; its result tells whether they formed a whole, valid list.
bool Read(const std::string& bytes, tlib::TArray<CRecentDocument>& out) {
    return ReadRecentDocuments(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

// Builds CRecentDocument items from the paths and returns the writer's bytes as a string, so
// output compares directly with the builders above; any exception from the writer reaches the
// caller.
std::string Write(const std::vector<std::wstring>& paths) {
    tlib::TArray<CRecentDocument> items;
    for (const std::wstring& p : paths)
        items.Add(CRecentDocument(T(p)));
    std::vector<uint8_t> bytes = WriteRecentDocuments(items);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(RecentDocumentsFileTest, DamagedFilesReadAsAnEmptyList) {
    struct SRow {
        const char* what;
        std::string bytes;
    };
    const std::wstring a = L"C:\\a.txt";
    // Together the rows bound the format: a count of 0 to 9, entry lengths of 1 to 32767 units, no
    // bytes left over, and no NUL or unpaired surrogate in any path.
    const SRow rows[] = {
        {"no bytes", ""},
        {"a short count", std::string("\x01\x00\x00", 3)},
        {"count 10", U32(10) + Entry(a)},
        {"count 0xFFFFFFFF", U32(0xFFFFFFFF) + Entry(a)},
        {"count 1 and no entry", U32(1)},
        {"a short entry length", U32(1) + std::string("\x08\x00", 2)},
        {"entry length 0", U32(1) + U32(0)},
        {"entry length 32768", U32(1) + U32(32768) + std::string(65536, 'a')},
        {"entry length 0x80000000", U32(1) + U32(0x80000000) + Units(a)},
        {"entry length 0xFFFFFFFF", U32(1) + U32(0xFFFFFFFF) + Units(a)},
        {"entry past the end", U32(1) + U32(9) + Units(a)},
        {"half a unit at the end", U32(1) + U32(9) + Units(a) + "x"},
        {"a byte after the last entry", U32(1) + Entry(a) + "x"},
        {"an entry after the last", U32(1) + Entry(a) + Entry(a)},
        {"bytes after count 0", U32(0) + U32(0)},
        {"the second entry damaged", U32(2) + Entry(a) + U32(0)},
        {"count past the data", U32(2) + Entry(a)},
        // Units no path may hold: the program could not measure or show them.
        {"a lone high surrogate", U32(1) + U32(4) + Units(L"C:\\") + std::string("\x00\xD8", 2)},
        {"a lone low surrogate", U32(1) + Entry(L"C:\\\xDC00")},
        {"NUL and a high surrogate", U32(1) + Entry(std::wstring(L"C:\\\0\xD800", 5))},
        {"NUL inside a path", U32(1) + Entry(std::wstring(L"C:\\a\0b.txt", 10))},
        {"a NUL path", U32(1) + Entry(std::wstring(1, L'\0'))},
        {"a pair the wrong way round", U32(1) + Entry(L"C:\\\xDE00\xD83D")},
        {"a high surrogate before a letter", U32(1) + Entry(L"\xD83D"
                                                            L"a.txt")},
        {"a lone surrogate in the second entry", U32(2) + Entry(a) + Entry(L"\xDFFF")},
    };
    for (const SRow& row : rows) {
        tlib::TArray<CRecentDocument> items;
        // The stale item shows that a failed read empties the output instead of leaving earlier
        // contents in it.
        items.Add(CRecentDocument(T(L"stale")));
        EXPECT_FALSE(Read(row.bytes, items)) << row.what;
        EXPECT_EQ(items._GetCount(), 0) << row.what;
    }
    tlib::TArray<CRecentDocument> items;
    // A count of 0 with nothing after it is a valid empty file; the empty byte string in the rows
    // is not.
    EXPECT_TRUE(Read(U32(0), items));
    EXPECT_EQ(items._GetCount(), 0);
    // 65534 bytes make 32767 units, the longest entry that reads; the row with 32768 units fails.
    EXPECT_TRUE(Read(U32(1) + U32(32767) + std::string(65534, 'a'), items));
    EXPECT_EQ(items._GetCount(), 1);
    // Surrogate pairs are whole characters, also at the very end.
    EXPECT_TRUE(Read(U32(1) + Entry(L"C:\\\xD83D\xDE00"), items));
    EXPECT_EQ(items._GetCount(), 1);
}

TEST(RecentDocumentsFileTest, ListsOfZeroToNineEntriesRoundTrip) {
    // A fixed seed gives the same paths on every run, so a failure can be reproduced.
    std::mt19937 random(4711);
    for (int count = 0; count <= 9; ++count) {
        std::vector<std::wstring> paths;
        for (int i = 0; i < count; ++i) {
            // Each path has its own numbered folder, then 1 to 20 pieces from the pool, so names
            // may hold ':' and surrogate pairs.
            std::wstring path = L"C:\\d" + std::to_wstring(i) + L"\\";
            int length = 1 + int(random() % 20);
            for (int k = 0; k < length; ++k) {
                // ASCII, Latin-1, a surrogate pair, a separator: the file
                // keeps units as they are.
                const wchar_t* pool[] = {L"a", L"Z", L" ", L"\xE9", L"\x20AC", L"\xD83D\xDE00",
                                         L":"};
                path += pool[random() % 7];
            }
            paths.push_back(path);
        }
        std::string bytes = Write(paths);
        tlib::TArray<CRecentDocument> items;
        ASSERT_TRUE(Read(bytes, items)) << count;
        EXPECT_EQ(Paths(items), paths) << count;
        for (int32_t i = 0; i < items._GetCount(); ++i) {
            std::wstring path = paths[i];
            // The expected name is what follows the last backslash or colon; since ':' is in the
            // pool, it can be shorter than the part after the folder.
            size_t cut = path.find_last_of(L"\\:");
            EXPECT_EQ(W(items[i].Name), path.substr(cut + 1)) << count;
        }
    }
    // Pins the exact layout: count 1, length 2, then 'a' and 'b' as two-byte little-endian units.
    EXPECT_EQ(Write({L"ab"}), U32(1) + U32(2) + std::string("a\0b\0", 4));
}

TEST(RecentDocumentsFileTest, TheWriterRefusesWhatTheReaderWouldRefuse) {
    // Each call breaks one reader rule: an empty second path, 32768 units, ten entries, a lone
    // surrogate, an embedded NUL. In each case the writer throws instead of producing bytes the
    // reader would refuse.
    EXPECT_THROW(Write({L"a", L""}), fw::Exception);
    EXPECT_THROW(Write({std::wstring(32768, L'a')}), fw::Exception);
    EXPECT_THROW(Write(std::vector<std::wstring>(10, L"a")), fw::Exception);
    EXPECT_THROW(Write({L"C:\\\xD800"}), fw::Exception);
    EXPECT_THROW(Write({std::wstring(L"a\0b", 3)}), fw::Exception);
    // The exact message is checked, prefix included.
    try {
        Write({L""});
        FAIL();
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "CQBApp::SaveRecentDocuments() - Invalid recent document");
    }
}

TEST(RecentDocumentNameTest, TheNameIsThePartAfterTheLastSeparator) {
    struct SRow {
        const wchar_t* path;
        const wchar_t* name;
    };
    // The name is the text after the last '\\' or ':', whichever comes later; a trailing separator
    // gives an empty name, and a path with neither is its own name.
    const SRow rows[] = {
        {L"C:\\dir\\a.txt", L"a.txt"}, {L"C:a.txt", L"a.txt"}, {L"a.txt", L"a.txt"},
        {L"\\\\srv\\share\\b", L"b"},  {L"C:\\dir\\", L""},    {L"x:y\\z:w", L"w"},
    };
    for (const SRow& row : rows)
        EXPECT_EQ(W(CRecentDocument(T(row.path)).Name), row.name) << Narrow(row.path);
}

TEST(RecentDocumentListTest, AddRules) {
    // Add puts a path at the front, holds at most nine entries, and matches listed paths without
    // regard to letter case.
    CRecentDocumentList list;
    for (int i = 1; i <= 9; ++i)
        list.Add(T(L"C:\\f" + std::to_wstring(i)));
    std::vector<std::wstring> expected;
    for (int i = 9; i >= 1; --i)
        expected.push_back(L"C:\\f" + std::to_wstring(i));
    EXPECT_EQ(Paths(list.Items()), expected);

    // A tenth drops the oldest.
    list.Add(T(L"C:\\f10"));
    // pop_back drops f1, the oldest, from the back, and f10 goes to the front.
    expected.pop_back();
    expected.insert(expected.begin(), L"C:\\f10");
    EXPECT_EQ(Paths(list.Items()), expected);

    // The entry at index 5 moves to the front; the others keep their order.
    std::wstring fifth = expected[5];
    // Re-adding a listed path moves it to the front instead of adding it again, so the count stays
    // nine.
    list.Add(T(fifth));
    expected.erase(expected.begin() + 5);
    expected.insert(expected.begin(), fifth);
    EXPECT_EQ(Paths(list.Items()), expected);
    EXPECT_EQ(list.Count(), 9);

    // Another letter case moves the entry and takes the new case.
    list.Add(T(L"c:\\F3"));
    // "c:\\F3" matches "C:\\f3" ignoring case, so the entry moves to index 0 and takes the new
    // spelling in both Path and Name, while Find with the old spelling still gives 0.
    EXPECT_EQ(W(list.Items()[0].Path), L"c:\\F3");
    EXPECT_EQ(W(list.Items()[0].Name), L"F3");
    EXPECT_EQ(list.Count(), 9);
    EXPECT_EQ(list.Find(T(L"C:\\f3")), 0);
    // Letters outside ASCII fold too.
    list.Add(T(L"C:\\\x00E9t\x00E9"));
    // É and é differ only in case, so the second add replaces the first and the count stays nine.
    list.Add(T(L"C:\\\x00C9T\x00C9"));
    EXPECT_EQ(list.Find(T(L"c:\\\x00E9t\x00E9")), 0);
    EXPECT_EQ(list.Count(), 9);
}

// Random adds and removals against a list of plain strings.
TEST(RecentDocumentListTest, RandomOperationsFollowASimpleModel) {
    // The seed is printed with every failure so a failing run can be replayed.
    const unsigned seed = 20261212;
    std::mt19937 random(seed);
    CRecentDocumentList list;
    std::vector<std::wstring> model;
    // Upper-cases each unit with towupper; the model compares folded strings to mirror the list's
    // case-insensitive matching, and also uses fold to give paths random case.
    auto fold = [](std::wstring s) {
        for (wchar_t& c : s)
            c = wchar_t(towupper(c));
        return s;
    };
    for (int step = 0; step < 3000; ++step) {
        // With only 14 names, adds often hit a listed path and removals often find one, while the
        // nine-entry limit is still reached.
        std::wstring path = L"C:\\doc" + std::to_wstring(random() % 14);
        if (random() % 2)
            path = fold(path);
        // Values 0 to 6 add (70%) and 7 and 8 remove (20%); on a 9, a further one-in-twenty draw
        // clears, which is about one step in two hundred.
        int op = int(random() % 10);
        if (op < 7) {
            list.Add(T(path));
            // The model's Add: drop a case-insensitive match if there is one, else drop the last
            // entry when nine are held, then put the new spelling first.
            auto it = model.begin();
            while (it != model.end() && fold(*it) != fold(path))
                ++it;
            if (it != model.end())
                model.erase(it);
            else if (model.size() == 9)
                model.pop_back();
            model.insert(model.begin(), path);
        } else if (op < 9) {
            bool removed = list.Remove(T(path));
            auto it = model.begin();
            while (it != model.end() && fold(*it) != fold(path))
                ++it;
            // Remove must return true exactly when the model holds a case-insensitive match.
            EXPECT_EQ(removed, it != model.end());
            if (it != model.end())
                model.erase(it);
        } else if (random() % 20 == 0) {
            list.Clear();
            model.clear();
        }
        // ASSERT stops at the first step where list and model part, since later steps would only
        // repeat the difference.
        ASSERT_EQ(Paths(list.Items()), model) << "seed " << seed << " step " << step;
    }
}

namespace {

// Plays the application side of CRecentDocuments: it hands out the folder, counts change notices
// and keeps each failure message in order.
class CFakeSite : public IRecentDocumentsSite {
public:
    std::wstring folder;
    bool folderExists = true;
    int changed = 0;
    std::vector<std::string> failures;

    // Three outcomes: an existing folder gives its path; a missing one gives an empty string when
    // create is false, and throws when create is true, which tests use for a folder that cannot be
    // made.
    tlib::TString RecentDocumentsFolder(bool create) override {
        if (!folderExists && !create)
            return tlib::TString();
        if (!folderExists)
            throw fw::Exception("CQBApp::GetDataDirectory() - CreateDirectory() failed");
        return T(folder);
    }
    void RecentDocumentsChanged() override { ++changed; }
    void RecentDocumentsWriteFailed(const std::string& message) override {
        failures.push_back(message);
    }
};

// A plain writer for the tests of the list's own rules.
void PlainWrite(const tlib::TString& path, const std::vector<uint8_t>& bytes) {
    // ASSERT_TRUE in a void function returns only from this function, so a failed write is
    // recorded as a test failure while the caller goes on.
    ASSERT_TRUE(WriteBytes(W(path), std::string(bytes.begin(), bytes.end())));
}

class RecentDocumentsTest : public ::testing::Test {
protected:
    // Every test gets a fresh temporary folder as the data folder.
    void SetUp() override { site.folder = temp.Path(); }

    // Reads twelve Recent values of the registry copy; "-" is returned for a value that is not
    // there, which shows which slots were written or removed.
    std::vector<std::string> Mirror() {
        std::vector<std::string> out;
        for (int i = 0; i < 12; ++i)
            out.push_back(options.GetString(CRegistryOptions::RecentValueName(i), "-"));
        return out;
    }

    // A plain writer that counts its writes in `writes`.
    CRecentDocuments::TAtomicWriter CountingWrite() {
        // The lambda captures this, so the writer must not outlive the fixture; writes counts
        // every call, including those whose PlainWrite fails.
        return [this](const tlib::TString& path, const std::vector<uint8_t>& bytes) {
            ++writes;
            PlainWrite(path, bytes);
        };
    }

    int writes = 0;
    // scratch owns the test root, and options works under it, so every registry write in these
    // tests lands below that root.
    CScratchRegistryKey scratch{L"Software\\QuillboxLogicTests"};
    CTempFolder temp;
    CFakeSite site;
    CRegistryOptions options{"Software\\QuillboxLogicTests\\0.3"};
};

} // namespace

TEST_F(RecentDocumentsTest, MissingOrDamagedFilesLoadAsAnEmptyListWithoutAWord) {
    // Each failed load gives an empty list, and none of the loads reports a failure or sends a
    // change notice.
    CRecentDocuments recent(site, options, CRecentDocuments::FileName, PlainWrite);
    site.folderExists = false;
    recent.Load();
    EXPECT_EQ(recent.Count(), 0);
    site.folderExists = true;
    recent.Load();
    EXPECT_EQ(recent.Count(), 0);
    // A count of 10 is over the limit, so this file is damaged.
    ASSERT_TRUE(WriteBytes(temp.PathOf(L"RecentDocuments.dat"), U32(10)));
    recent.Load();
    EXPECT_EQ(recent.Count(), 0);
    ASSERT_TRUE(WriteBytes(temp.PathOf(L"RecentDocuments.dat"), U32(1) + Entry(L"C:\\x.txt")));
    recent.Load();
    EXPECT_EQ(recent.Count(), 1);
    EXPECT_TRUE(site.failures.empty());
    EXPECT_EQ(site.changed, 0);
}

TEST_F(RecentDocumentsTest, DamagedFilesLoadAsAnEmptyListAndTheNextChangeReplacesThem) {
    struct SRow {
        const char* what;
        std::string bytes;
        bool folder; // a folder in place of the file
    };
    const std::string lone = U32(1) + U32(4) + Units(L"C:\\") + std::string("\x00\xD8", 2);
    const SRow rows[] = {
        {"a lone high surrogate", lone, false},
        {"a lone low surrogate", U32(1) + Entry(L"C:\\\xDC00"), false},
        {"NUL inside a path", U32(2) + Entry(L"C:\\a.txt") + Entry(std::wstring(L"C:\\\0", 4)),
         false},
        {"count past the data", U32(3) + Entry(L"C:\\a.txt"), false},
        {"length past the data", U32(1) + U32(100) + Units(L"C:\\a.txt"), false},
        {"a zero-length file", "", false},
        {"a folder in place of the file", "", true},
    };
    const std::wstring file = temp.PathOf(L"RecentDocuments.dat");
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row uses a new object that first loads a good one-entry file, so the damaged load
        // must also drop the entry already in memory.
        CRecentDocuments recent(site, options, CRecentDocuments::FileName);
        ASSERT_TRUE(WriteBytes(file, U32(1) + Entry(L"C:\\old.txt")));
        recent.Load();
        ASSERT_EQ(recent.Count(), 1);
        // The good file is deleted so that the row's bytes, or a folder, take its place.
        ASSERT_TRUE(DeleteFileW(file.c_str()));
        if (row.folder)
            ASSERT_TRUE(CreateDirectoryW(file.c_str(), nullptr));
        else
            ASSERT_TRUE(WriteBytes(file, row.bytes));

        // Neither damaged bytes nor a folder in the file's place make Load throw or report a
        // failure.
        EXPECT_NO_THROW(recent.Load());
        EXPECT_EQ(recent.Count(), 0);
        EXPECT_TRUE(site.failures.empty());

        // The next change writes the file from the list in memory; nothing of the damaged bytes is
        // kept.
        recent.Add(T(L"C:\\new.txt"));
        EXPECT_EQ(recent.Count(), 1);
        if (row.folder) {
            // Nothing replaces a folder; the failure is told once.
            EXPECT_EQ(site.failures.size(), 1u);
            // The folder is removed so the next row can write a file at that path.
            ASSERT_TRUE(RemoveDirectoryW(file.c_str()));
        } else {
            EXPECT_EQ(ReadBytes(file), U32(1) + Entry(L"C:\\new.txt"));
            EXPECT_TRUE(site.failures.empty());
        }
        site.failures.clear();
    }
}

TEST_F(RecentDocumentsTest, APathTheFileCannotHoldIsNotListed) {
    // Paths the format cannot hold are not listed and cause no write; a proper surrogate pair is
    // accepted and written.
    CRecentDocuments recent(site, options, CRecentDocuments::FileName, CountingWrite());
    recent.Add(T(L"C:\\a.txt"));
    for (const std::wstring& path : {std::wstring(L"C:\\\xD800.txt"), std::wstring(L"C:\\\xDC00"),
                                     std::wstring(L"C:\\a\0", 5), std::wstring(32768, L'a')})
        recent.Add(T(path));
    // The single write comes from the first Add; the four rejected paths caused none.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Paths(recent.Items()), std::vector<std::wstring>{L"C:\\a.txt"});
    recent.Add(T(L"C:\\\xD83D\xDE00.txt"));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(recent.Count(), 2);
}

TEST_F(RecentDocumentsTest, ChangesWriteTheFileAndTheRegistryCopy) {
    // Runs once for each file name, each pass writing its own file in the temporary folder. The
    // registry copy and the site's counter are shared between passes, which is why changed is
    // reset at the end.
    for (const wchar_t* name : {CRecentDocuments::FileName, CRecentDocuments::AdminFileName}) {
        CRecentDocuments recent(site, options, name, PlainWrite);
        recent.Add(T(L"C:\\a.txt"));
        recent.Add(T(L"C:\\caf\x00E9.txt"));
        recent.Add(T(L"C:\\b.txt"));
        // Newest first: b, then café, then a.
        EXPECT_EQ(ReadBytes(temp.PathOf(name)),
                  U32(3) + Entry(L"C:\\b.txt") + Entry(L"C:\\caf\x00E9.txt") + Entry(L"C:\\a.txt"));
        EXPECT_EQ(Mirror()[0], "C:\\b.txt");
        // The registry copy holds narrow strings, so é appears as the single byte \xE9.
        EXPECT_EQ(Mirror()[1], "C:\\caf\xE9.txt");
        // Three entries fill Recent0 to Recent2; Recent3 is absent.
        EXPECT_EQ(Mirror()[3], "-");
        EXPECT_EQ(site.changed, 3);

        // Another object reads the same list back.
        CRecentDocuments again(site, options, name, PlainWrite);
        // A second object loading the same file gets the same list.
        again.Load();
        EXPECT_EQ(Paths(again.Items()), Paths(recent.Items()));

        // Removal by path, whatever the index is now.
        recent.Remove(T(L"c:\\CAF\x00C9.TXT"));
        EXPECT_EQ(Paths(recent.Items()), (std::vector<std::wstring>{L"C:\\b.txt", L"C:\\a.txt"}));
        EXPECT_EQ(Mirror()[2], "-");
        // Only the value after the last entry goes; older ones stay behind.
        recent.Clear();
        // An empty list writes just a count of 0, the valid empty file.
        EXPECT_EQ(ReadBytes(temp.PathOf(name)), U32(0));
        EXPECT_EQ(Mirror()[0], "-");
        EXPECT_EQ(Mirror()[1], "C:\\a.txt");
        EXPECT_TRUE(site.failures.empty());
        site.changed = 0;
    }
}

TEST_F(RecentDocumentsTest, DisabledLeavesTheListAloneButClearWorks) {
    // With RecentDocumentsEnabled false, Add leaves the list and file as they were, yet Clear
    // still empties both and the registry copy.
    CRecentDocuments recent(site, options, CRecentDocuments::FileName, CountingWrite());
    recent.Add(T(L"C:\\a.txt"));
    options.SetBool(CRegistryOptions::RecentDocumentsEnabled, false);
    std::string before = ReadBytes(temp.PathOf(L"RecentDocuments.dat"));
    recent.Add(T(L"C:\\b.txt"));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(recent.Count(), 1);
    EXPECT_EQ(ReadBytes(temp.PathOf(L"RecentDocuments.dat")), before);
    recent.Clear();
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(recent.Count(), 0);
    EXPECT_EQ(options.ReadRecent0(), "");
    // Removing what is not listed writes nothing.
    recent.Remove(T(L"C:\\a.txt"));
    EXPECT_EQ(writes, 2);
}

TEST_F(RecentDocumentsTest, AFailedWriteIsReportedOnceAndTheOtherStepsRun) {
    auto failing = [](const tlib::TString&, const std::vector<uint8_t>&) {
        // A writer that always throws: the message reaches the site once, while the list, the
        // registry copy and the change notice still update.
        throw tlib::TException(L"Codex::WriteFileAtomically() - WriteFile() failed");
    };
    CRecentDocuments recent(site, options, CRecentDocuments::FileName, failing);
    recent.Add(T(L"C:\\a.txt"));
    ASSERT_EQ(site.failures.size(), 1u);
    EXPECT_EQ(site.failures[0], "Codex::WriteFileAtomically() - WriteFile() failed");
    EXPECT_EQ(recent.Count(), 1);
    EXPECT_EQ(options.ReadRecent0(), "C:\\a.txt");
    EXPECT_EQ(site.changed, 1);

    // A data folder that cannot be made is a failure of the same kind.
    CRecentDocuments plain(site, options, CRecentDocuments::FileName, PlainWrite);
    // The missing folder makes the site throw when asked to create it; that message is reported
    // the same way as a write failure.
    site.folderExists = false;
    plain.Add(T(L"C:\\b.txt"));
    ASSERT_EQ(site.failures.size(), 2u);
    EXPECT_EQ(site.failures[1], "CQBApp::GetDataDirectory() - CreateDirectory() failed");
    EXPECT_EQ(site.changed, 2);
}

namespace {

// The system's file calls, except that writes stop after a given number of
// bytes: the bytes up to it reach the file, then the disk is "full".
class CByteLimitFileApi : public Codex::CFaultyFileApi {
public:
    explicit CByteLimitFileApi(uint32_t limit) : limit(limit) {}
    // Lets whole writes through while the running total stays within limit. A write that would
    // pass it writes only the bytes left, reports 0 written and fails with ERROR_DISK_FULL.
    // Example: with limit 10, after 4 bytes, a 16-byte write puts 6 bytes in the file, then fails.
    BOOL Write(HANDLE handle, const void* data, DWORD bytes, DWORD* written) override {
        if (total + bytes <= limit) {
            total += bytes;
            return CFaultyFileApi::Write(handle, data, bytes, written);
        }
        // total never exceeds limit, so part is the room left, and no room means nothing is
        // written.
        DWORD part = limit - total;
        DWORD done = 0;
        if (part > 0)
            CFaultyFileApi::Write(handle, data, part, &done);
        total += done;
        // Reporting 0 even after a partial write shows the caller a plain failure.
        if (written)
            *written = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }

private:
    uint32_t limit;
    // Counts the bytes that reached the file over all calls on this object, so the limit spans the
    // whole file and not a single call.
    uint32_t total = 0;
};

} // namespace

TEST_F(RecentDocumentsTest, AWriteFailingAtAnyByteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    CRecentDocuments recent(site, options, CRecentDocuments::FileName);
    for (int i = 0; i < 8; ++i)
        recent.Add(T(L"C:\\old\\" + std::to_wstring(i) + L".txt"));
    const std::string old = ReadBytes(temp.PathOf(L"RecentDocuments.dat"));
    ASSERT_EQ(old.substr(0, 4), U32(8));
    ASSERT_TRUE(site.failures.empty());
    const std::wstring newPath = L"C:\\new\\n.txt";
    // Ninth entry: the new file is longer than the old one.
    const uint32_t newSize = uint32_t(old.size() + 4 + 2 * newPath.size());

    // Each limit below newSize cuts the new file short by at least one byte, so each must fail;
    // whatever byte it stops at, the old file stays and no other file is left.
    for (uint32_t limit = 0; limit < newSize; ++limit) {
        // A fresh object each round, loaded from the untouched old file, so each attempt starts
        // from eight entries.
        CRecentDocuments attempt(site, options, CRecentDocuments::FileName);
        attempt.Load();
        ASSERT_EQ(attempt.Count(), 8);
        site.failures.clear();
        {
            CByteLimitFileApi api(limit);
            // The override lasts only for this block, so the checks below read the file through
            // the normal calls.
            Codex::CFileApiOverride override(api);
            attempt.Add(T(newPath));
        }
        ASSERT_EQ(site.failures.size(), 1u) << "limit " << limit;
        ASSERT_EQ(ReadBytes(temp.PathOf(L"RecentDocuments.dat")), old) << "limit " << limit;
        ASSERT_EQ(temp.Files(), std::vector<std::wstring>{L"RecentDocuments.dat"})
            << "limit " << limit;
        // The list in memory and the registry copy have the new entry.
        EXPECT_EQ(attempt.Count(), 9);
        EXPECT_EQ(options.ReadRecent0(), "C:\\new\\n.txt");
    }
    // Without a limit the same write goes through.
    site.failures.clear();
    CRecentDocuments last(site, options, CRecentDocuments::FileName);
    last.Load();
    {
        // With a limit equal to newSize every byte fits, which shows newSize is the file's exact
        // length and the limit alone caused the failures above.
        CByteLimitFileApi api(newSize);
        Codex::CFileApiOverride override(api);
        last.Add(T(newPath));
    }
    EXPECT_TRUE(site.failures.empty());
    EXPECT_EQ(ReadBytes(temp.PathOf(L"RecentDocuments.dat")).size(), newSize);
}

TEST_F(RecentDocumentsTest, EveryFailingFileCallKeepsTheOldFile) {
    struct SRow {
        Codex::EFileCall call;
        bool withOldFile;
    };
    // Each row fails one file call with ERROR_ACCESS_DENIED, with or without an existing file;
    // Replace and Close appear only with an old file, and Move only without one.
    const SRow rows[] = {
        {Codex::EFileCall::Create, true},  {Codex::EFileCall::Write, true},
        {Codex::EFileCall::Flush, true},   {Codex::EFileCall::Close, true},
        {Codex::EFileCall::Replace, true}, {Codex::EFileCall::Create, false},
        {Codex::EFileCall::Write, false},  {Codex::EFileCall::Flush, false},
        {Codex::EFileCall::Move, false},
    };
    for (const SRow& row : rows) {
        // Each row starts without the file; the result is ignored because the file may already be
        // gone.
        DeleteFileW(temp.PathOf(L"RecentDocuments.dat").c_str());
        CRecentDocuments recent(site, options, CRecentDocuments::FileName);
        if (row.withOldFile)
            recent.Add(T(L"C:\\old.txt"));
        // old is read the same way before and after the failing add, so the comparison also holds
        // when there is no file.
        const std::string old = ReadBytes(temp.PathOf(L"RecentDocuments.dat"));
        site.failures.clear();
        {
            Codex::CFaultyFileApi api;
            api.Fail(row.call, ERROR_ACCESS_DENIED);
            Codex::CFileApiOverride override(api);
            recent.Add(T(L"C:\\new.txt"));
        }
        std::string what = std::to_string(int(row.call)) + (row.withOldFile ? " old" : " none");
        EXPECT_EQ(site.failures.size(), 1u) << what;
        EXPECT_EQ(ReadBytes(temp.PathOf(L"RecentDocuments.dat")), old) << what;
        // Without an old file the folder must end empty, which shows no partly written file was
        // left.
        EXPECT_EQ(temp.Files(), row.withOldFile ? std::vector<std::wstring>{L"RecentDocuments.dat"}
                                                : std::vector<std::wstring>{})
            << what;
    }
}
