// The shared test support: the temporary folder goes with everything in it,
// a folder that must be removable reports what was left open, whole files
// come back byte for byte, the scratch registry key is empty at the start
// and gone at the end, and the text helpers keep every unit.
#include "tests/support/CScratchRegistryKey.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/TStringText.h"
#include "tests/support/TestFiles.h"

#include "base/WinApi.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Holds a file open without letting anyone delete it.
struct SHeldFile {
    // Sharing only reading means any delete of the file is refused while this handle is open.
    explicit SHeldFile(const std::wstring& path)
        : handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr)) {}
    ~SHeldFile() { Close(); }
    // Resetting the handle makes a second Close, and the destructor after an explicit Close, do
    // nothing.
    void Close() {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    HANDLE handle;
};

bool KeyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void CreateKey(const wchar_t* path) {
    HKEY key = nullptr;
    // A failed ASSERT_EQ here returns only from this helper; the calling test goes on.
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    DWORD value = 7;
    // A value is stored as well, so the test shows that deletion takes values along with subkeys.
    RegSetValueExW(key, L"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

} // namespace

TEST(ScratchRegistryKey, LeftoversGoFirstAndEverythingGoesAtTheEnd) {
    const wchar_t* root = L"Software\\QuillboxSupportTests";
    // A nested key as an earlier run would have left it, which the constructor must remove.
    CreateKey(L"Software\\QuillboxSupportTests\\left\\over");
    {
        CScratchRegistryKey scratch(root);
        EXPECT_EQ(scratch.Path(), root);
        EXPECT_FALSE(KeyExists(root)) << "an earlier run's key stays";
        CreateKey(L"Software\\QuillboxSupportTests\\a\\b");
        // An explicit Clear empties the key in mid-test; the key is then made again, so the
        // destructor has something to remove.
        scratch.Clear();
        EXPECT_FALSE(KeyExists(root));
        CreateKey(L"Software\\QuillboxSupportTests\\a\\b");
    }
    EXPECT_FALSE(KeyExists(root));
    // Only the scratch path goes; its parent stays.
    EXPECT_TRUE(KeyExists(L"Software"));
}

TEST(ScratchRegistryKey, AKeyRightBelowTheRootIsNeverDeleted) {
    // A path without a backslash (a mistake) must not take a top-level key.
    CreateKey(L"QuillboxSupportTop");
    { CScratchRegistryKey scratch(L"QuillboxSupportTop"); }
    // Clear refused the path because it has no backslash, so the key is still there.
    EXPECT_TRUE(KeyExists(L"QuillboxSupportTop"));
    // The test removes its own top-level key itself, since the scratch object will not.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"QuillboxSupportTop");
}

TEST(TempFolder, GoesWithSubfoldersAndReadOnlyFiles) {
    std::wstring path;
    {
        CTempFolder folder;
        path = folder.Path();
        ASSERT_TRUE(FileExists(path));
        EXPECT_TRUE(folder.Files().empty());
        EXPECT_EQ(folder.PathOf(), path + L"\\");
        EXPECT_EQ(folder.PathOf(L"a.txt"), path + L"\\a.txt");

        EXPECT_EQ(folder.Write(L"b.txt", "b"), folder.PathOf(L"b.txt"));
        // An empty write still creates a zero-byte file, which Files must list.
        folder.Write(L"a.txt", "");
        ASSERT_TRUE(CreateDirectoryW(folder.PathOf(L"sub").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(folder.PathOf(L"sub\\deeper").c_str(), nullptr));
        folder.Write(L"sub\\deeper\\c.txt", "c");
        ASSERT_TRUE(SetFileAttributesW(folder.PathOf(L"sub\\deeper\\c.txt").c_str(),
                                       FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(SetFileAttributesW(folder.PathOf(L"b.txt").c_str(), FILE_ATTRIBUTE_READONLY));
        // Files lists only the top level, sorted; c.txt inside sub\deeper is not among the names.
        EXPECT_EQ(folder.Files(), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"sub"}));
    }
    // Read-only files and nested folders are gone along with the folder.
    EXPECT_FALSE(FileExists(path));
}

TEST(TempFolder, EachFolderIsNewAndEmpty) {
    CTempFolder first;
    first.Write(L"x.txt", "x");
    // Made while first is still alive, and first already holds a file, so only a distinct name can
    // leave second empty.
    CTempFolder second;
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_TRUE(second.Files().empty());
}

TEST(TempFolder, AFileLeftOpenFailsOnlyAFolderThatMustBeRemoved) {
    struct SCase {
        CTempFolder::ERemoval removal;
        int failures;
    } cases[] = {{CTempFolder::ERemoval::Quiet, 0}, {CTempFolder::ERemoval::MustSucceed, 1}};
    for (const SCase& c : cases) {
        std::wstring path;
        // Declared outside the block so the handle outlives the folder's destructor and blocks the
        // removal.
        std::unique_ptr<SHeldFile> held;
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &results);
            // Declared after the reporter, so it is destroyed first, while its failures are still
            // being captured into results.
            CTempFolder folder(c.removal);
            path = folder.Path();
            held.reset(new SHeldFile(folder.Write(L"held.txt", "held")));
            // A failure here returns from the whole test, ending the loop.
            ASSERT_NE(held->handle, INVALID_HANDLE_VALUE);
        }
        EXPECT_EQ(results.size(), c.failures);
        if (results.size() > 0) {
            EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find("still open"),
                      std::string::npos);
        }
        // The delete was refused, so the file and its folder remain until cleaned up by hand
        // below.
        EXPECT_TRUE(FileExists(path + L"\\held.txt")) << "sharing held the file";
        held->Close();
        RemoveTree(path);
        EXPECT_FALSE(FileExists(path));
    }
}

TEST(TestFiles, WholeFilesComeBackByteForByte) {
    CTempFolder folder;
    // Every byte value, NULs, and sizes around the reader's 64 KiB chunk.
    std::mt19937 random(12345);
    // 65535 is one short read, 65536 is one full chunk followed by a zero read, and 65537 spills
    // one byte into a second read.
    for (size_t size :
         {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(200000)}) {
        std::string bytes(size, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        std::wstring path = folder.PathOf(L"f" + std::to_wstring(size));
        ASSERT_TRUE(WriteBytes(path, bytes)) << size;
        EXPECT_TRUE(ReadBytes(path) == bytes) << "size " << size << ", seed 12345";
    }
    // A shorter write truncates.
    ASSERT_TRUE(WriteBytes(folder.PathOf(L"f200000"), "short"));
    EXPECT_EQ(ReadBytes(folder.PathOf(L"f200000")), "short");
}

TEST(TestFiles, FailuresAreToldApart) {
    CTempFolder folder;
    EXPECT_EQ(ReadBytes(folder.PathOf(L"missing.txt")), "<cannot open>");
    // CreateFileW fails because the folders on the path do not exist; WriteBytes does not create
    // them.
    EXPECT_FALSE(WriteBytes(folder.PathOf(L"no\\such\\folder.txt"), "x"));
    EXPECT_FALSE(FileExists(folder.PathOf(L"missing.txt")));
    EXPECT_TRUE(FileExists(folder.Path()));
    // A file another handle holds open for writing can still be read.
    std::wstring path = folder.Write(L"busy.txt", "busy");
    // This writer shares only reading, and ReadBytes asks for read access while sharing writing,
    // so the two handles can coexist.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadBytes(path), "busy");
    CloseHandle(writer);
    // RemoveTree of a missing folder or an empty name does nothing.
    RemoveTree(folder.PathOf(L"missing"));
    RemoveTree(L"");
    // The backslash is stripped to an empty name, which returns before any search, so no root
    // folder is touched.
    RemoveTree(L"\\");
    EXPECT_TRUE(FileExists(folder.Path()));
}

TEST(TStringText, EveryUnitSurvivesAndNarrowShowsIt) {
    // The length is passed explicitly so the embedded NUL is kept; the last two units are a
    // surrogate pair.
    const std::wstring text(L"a\0b\x00E9\xD83D\xDE00", 6);
    EXPECT_EQ(W(T(text)), text);
    // The length counts UTF-16 units: a, NUL, b, é and the two surrogate halves make 6.
    EXPECT_EQ(T(text).length, 6u);
    struct SCase {
        std::wstring in;
        const char* out;
    } cases[] = {
        {L"", ""},
        {L"plain ~!", "plain ~!"},
        {L"\t\n", "\\x0009\\x000A"},
        {std::wstring(L"\0\x7F\x00E9", 3), "\\x0000\\x007F\\x00E9"},
        {L"\xFFFF", "\\xFFFF"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Narrow(c.in), c.out);
    std::ostringstream printed;
    tlib::PrintTo(T(L"x\x00E9"), &printed);
    // PrintTo wraps the narrowed text in double quotes.
    EXPECT_EQ(printed.str(), "\"x\\x00E9\"");
}
