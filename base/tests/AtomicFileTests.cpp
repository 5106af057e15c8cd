#include "base/tests/TestSupport.h"

#include "base/CAtomicFile.h"
#include "base/CFaultyFileApi.h"
#include "base/WinApi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using basetest::ReadBytes;
using basetest::T;
using basetest::WriteBytes;
using Codex::CAtomicFile;
using Codex::CFaultyFileApi;
using Codex::EFileCall;
using Codex::WriteFileAtomically;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    basetest::TempFolder temp;
    std::wstring target = temp.PathOf(L"data.dat");

    std::vector<std::wstring> Only(const wchar_t* name) const { return {name}; }
    static bool IsTemporaryName(const std::wstring& name) {
        return name.size() == 15 && name.compare(0, 3, L"~qb") == 0 &&
               name.compare(11, 4, L".tmp") == 0 &&
               name.find_first_not_of(L"0123456789ABCDEF", 3) == 11;
    }
};

std::string Pattern(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
    return s;
}

void Write(const std::wstring& path, const std::string& content, Codex::IFileApi* api = nullptr) {
    WriteFileAtomically(T(path), content.data(), static_cast<uint32_t>(content.size()), api);
}

} // namespace

TEST(CAtomicFile, FolderOf) {
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\a\\b.txt", L"C:\\a\\"},
        {L"C:\\b.txt", L"C:\\"},
        {L"b.txt", L""},
        {L"C:b.txt", L"C:"},
        {L"dir/b.txt", L"dir/"},
        {L"\\\\srv\\share\\x", L"\\\\srv\\share\\"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAtomicFile::FolderOf(basetest::S(c.path)), basetest::S(c.folder))
            << basetest::Narrow(c.path);
}

TEST_F(AtomicFileTest, WritesNewAndExistingFilesAndLeavesNoTemporaryFile) {
    const size_t sizes[] = {0, 1, 65536, 65537, 300000};
    for (size_t n : sizes) {
        std::string content = Pattern(n, static_cast<uint32_t>(n));
        ASSERT_TRUE(DeleteFileW(target.c_str()) || n == 0);
        Write(target, content); // no original
        EXPECT_TRUE(ReadBytes(target) == content) << n;
        EXPECT_EQ(temp.Files(), Only(L"data.dat"));
        std::string second = Pattern(n / 2 + 3, 5);
        Write(target, second); // replaces
        EXPECT_TRUE(ReadBytes(target) == second) << n;
        EXPECT_EQ(temp.Files(), Only(L"data.dat"));
    }
}

TEST_F(AtomicFileTest, TheTemporaryFileHasAShortUniqueNameInTheTargetsFolder) {
    std::vector<std::wstring> seen;
    {
        CAtomicFile a(T(target)), b(T(target));
        EXPECT_NE(a.GetTemporaryPath(), b.GetTemporaryPath());
        seen = temp.Files();
        ASSERT_EQ(seen.size(), 2u);
        for (const std::wstring& name : seen)
            EXPECT_TRUE(IsTemporaryName(name)) << basetest::Narrow(name);
        // No sharing: nobody else opens it while it is written.
        HANDLE other = CreateFileW(a.GetTemporaryPath().GetData(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    }
    // Given up without Commit: both are gone.
    EXPECT_TRUE(temp.Files().empty());
}

TEST_F(AtomicFileTest, ANameThatExistsIsRetriedAndOtherCreateErrorsFailAtOnce) {
    struct Case {
        DWORD error;
        uint32_t times;
        bool created;
        uint32_t calls;
    };
    const Case cases[] = {
        {ERROR_FILE_EXISTS, 3, true, 4},
        {ERROR_ALREADY_EXISTS, 1, true, 2},
        {ERROR_FILE_EXISTS, UINT32_MAX, false, 100},
        {ERROR_ACCESS_DENIED, UINT32_MAX, false, 1},
        {ERROR_DISK_FULL, 1, false, 1},
    };
    for (const Case& c : cases) {
        CFaultyFileApi api;
        api.Fail(EFileCall::Create, c.error, 0, c.times);
        if (c.created) {
            CAtomicFile file(T(target), &api);
            file.GetSink().WriteData("ok", 2);
            file.Commit();
            EXPECT_EQ(ReadBytes(target), "ok");
        } else {
            EXPECT_THROW_TEXT(CAtomicFile(T(target), &api),
                              L"CAtomicFile::CAtomicFile() - Unable to create file");
        }
        EXPECT_EQ(api.Calls(EFileCall::Create), c.calls) << c.error;
        DeleteFileW(target.c_str());
        EXPECT_TRUE(temp.Files().empty());
    }
    EXPECT_THROW_TEXT(CAtomicFile(T(temp.PathOf(L"missing\\x.dat"))),
                      L"CAtomicFile::CAtomicFile() - Unable to create file");
}

// Every fault between the first write and the replacement leaves the
// original as it was and no temporary file.
TEST_F(AtomicFileTest, AFailureLeavesTheOriginalAndNoTemporaryFile) {
    struct Case {
        const char* name;
        EFileCall call;
        DWORD error;
        uint32_t skip;
        size_t size;
    };
    const Case cases[] = {
        {"write of the last buffer", EFileCall::Write, ERROR_DISK_FULL, 0, 10},
        {"write of a full buffer", EFileCall::Write, ERROR_DISK_FULL, 0, 200000},
        {"flush", EFileCall::Flush, ERROR_IO_DEVICE, 0, 10},
        {"close", EFileCall::Close, ERROR_INVALID_HANDLE, 0, 10},
        {"attributes", EFileCall::GetAttributes, ERROR_ACCESS_DENIED, 0, 10},
        {"replace, access denied", EFileCall::Replace, ERROR_ACCESS_DENIED, 0, 10},
        {"replace, sharing violation", EFileCall::Replace, ERROR_SHARING_VIOLATION, 0, 70000},
        {"replace, merge failure", EFileCall::Replace, ERROR_UNABLE_TO_REMOVE_REPLACED, 0, 10},
    };
    const std::string original = "the original\r\n";
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(target, original));
        CFaultyFileApi api;
        api.Fail(c.call, c.error, c.skip);
        std::string content = Pattern(c.size, 1);
        try {
            Write(target, content, &api);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const tlib::TException&) {
        }
        EXPECT_TRUE(ReadBytes(target) == original) << c.name;
        EXPECT_EQ(temp.Files(), Only(L"data.dat")) << c.name;
        api.Heal();
        Write(target, content, &api); // and the next write succeeds
        EXPECT_TRUE(ReadBytes(target) == content) << c.name;
    }
}

// A write the system takes only in part, reporting success and setting no
// error (Wine on a full disk), fails as a full disk: the rest written when
// the file is committed, and a large block written at once.
TEST_F(AtomicFileTest, AShortWriteFailsAsAFullDisk) {
    ASSERT_TRUE(WriteBytes(target, "old"));
    for (size_t size : {size_t(5), size_t(100000), size_t(9000000)}) {
        SCOPED_TRACE(size);
        CFaultyFileApi api;
        api.ShortWrites();
        std::string content = Pattern(size, 2);
        {
            CAtomicFile file(T(target), &api);
            try {
                file.GetSink().WriteData(content.data(), static_cast<uint32_t>(content.size()));
                file.Commit();
                ADD_FAILURE() << "no failure";
            } catch (const tlib::TException&) {
            }
            EXPECT_EQ(file.GetFailureError(), static_cast<DWORD>(ERROR_DISK_FULL));
            EXPECT_FALSE(file.IsTemporaryKept());
        }
        EXPECT_EQ(ReadBytes(target), "old");
        EXPECT_EQ(temp.Files(), Only(L"data.dat"));
    }
}

TEST_F(AtomicFileTest, WithoutAnOriginalOrReplaceSupportTheFileIsMoved) {
    const DWORD errors[] = {ERROR_FILE_NOT_FOUND, ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED};
    for (DWORD error : errors) {
        ASSERT_TRUE(WriteBytes(target, "old"));
        CFaultyFileApi api;
        api.Fail(EFileCall::Replace, error);
        Write(target, "new", &api);
        EXPECT_EQ(ReadBytes(target), "new") << error;
        EXPECT_EQ(api.Calls(EFileCall::Move), 1u);
        EXPECT_EQ(temp.Files(), Only(L"data.dat"));
    }
    // A new file goes straight to the move; if that fails, nothing is left.
    ASSERT_TRUE(DeleteFileW(target.c_str()));
    CFaultyFileApi api;
    api.Fail(EFileCall::Move, ERROR_ACCESS_DENIED);
    EXPECT_THROW_TEXT(Write(target, "new", &api), L"CAtomicFile::Commit() - MoveFileEx() failed");
    EXPECT_EQ(api.Calls(EFileCall::Replace), 0u);
    EXPECT_TRUE(temp.Files().empty());
    // A move that fails on a volume without ReplaceFileW keeps the original.
    ASSERT_TRUE(WriteBytes(target, "old"));
    api.Fail(EFileCall::Replace, ERROR_NOT_SUPPORTED);
    EXPECT_THROW(Write(target, "new", &api), tlib::TException);
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_EQ(temp.Files(), Only(L"data.dat"));
}

// ReplaceFileW may have moved the original away: the move finishes the job,
// and when it fails the temporary file is the copy that is kept.
TEST_F(AtomicFileTest, WhenTheOriginalMayBeGoneTheTemporaryFileIsNeverDeleted) {
    for (DWORD error : {ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}) {
        ASSERT_TRUE(WriteBytes(target, "old"));
        CFaultyFileApi api;
        api.Fail(EFileCall::Replace, error);
        Write(target, "finished by a move", &api);
        EXPECT_EQ(ReadBytes(target), "finished by a move");
        EXPECT_EQ(temp.Files(), Only(L"data.dat"));

        api.Fail(EFileCall::Move, ERROR_ACCESS_DENIED);
        CAtomicFile file(T(target), &api);
        file.GetSink().WriteData("only copy", 9);
        EXPECT_THROW_TEXT(file.Commit(), L"CAtomicFile::Commit() - MoveFileEx() failed");
        EXPECT_TRUE(file.IsTemporaryKept());
        EXPECT_EQ(file.GetFailureError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(ReadBytes(basetest::W(file.GetTemporaryPath())), "only copy");
        EXPECT_EQ(temp.Files().size(), 2u);
        DeleteFileW(file.GetTemporaryPath().GetData());
    }
}

TEST_F(AtomicFileTest, ReadOnlyTargetsAndFoldersAreRefused) {
    ASSERT_TRUE(WriteBytes(target, "locked"));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW_TEXT(Write(target, "new"), L"CAtomicFile::Commit() - The file is read-only");
    EXPECT_EQ(ReadBytes(target), "locked");
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(temp.Files(), Only(L"data.dat"));

    std::wstring folder = temp.PathOf(L"sub");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_THROW_TEXT(Write(folder, "new"), L"CAtomicFile::Commit() - The target is a folder");
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
    EXPECT_EQ(temp.Files(), Only(L"data.dat"));
}

TEST_F(AtomicFileTest, HiddenAndSystemAttributesAreKept) {
    const DWORD kinds[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
    for (DWORD kind : kinds) {
        ASSERT_TRUE(WriteBytes(target, "old"));
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), kind));
        Write(target, "new");
        EXPECT_EQ(ReadBytes(target), "new");
        DWORD now = GetFileAttributesW(target.c_str());
        EXPECT_EQ(now & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), kind);
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // A new file is a plain one.
    ASSERT_TRUE(DeleteFileW(target.c_str()));
    Write(target, "fresh");
    EXPECT_EQ(GetFileAttributesW(target.c_str()) &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
              0u);
}

TEST_F(AtomicFileTest, ATargetHeldOpenWithoutDeleteSharingStaysAsItWas) {
    ASSERT_TRUE(WriteBytes(target, "held"));
    HANDLE other = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    CAtomicFile file(T(target));
    file.GetSink().WriteData("new", 3);
    EXPECT_THROW_TEXT(file.Commit(), L"CAtomicFile::Commit() - The file is in use");
    EXPECT_EQ(file.GetFailureError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(file.IsTemporaryKept());
    CloseHandle(other);
    EXPECT_EQ(ReadBytes(target), "held");
    EXPECT_EQ(temp.Files(), Only(L"data.dat"));
}

TEST_F(AtomicFileTest, AFileIsCommittedOnce) {
    CAtomicFile file(T(target));
    file.GetSink().WriteData("a", 1);
    file.Commit();
    EXPECT_THROW_TEXT(file.Commit(), L"CAtomicFile::Commit() - File already committed");
    EXPECT_THROW_TEXT(file.GetSink(), L"CAtomicFile::GetSink() - File already committed");
    EXPECT_EQ(ReadBytes(target), "a");
}

TEST_F(AtomicFileTest, TheOverrideReachesCallersThatPassNoApi) {
    ASSERT_TRUE(WriteBytes(target, "old"));
    CFaultyFileApi api;
    api.Fail(EFileCall::Flush, ERROR_IO_DEVICE);
    {
        Codex::CFileApiOverride use(api);
        EXPECT_THROW_TEXT(Write(target, "new"),
                          L"CFileSink::FlushToDisk() - FlushFileBuffers() failed");
    }
    EXPECT_EQ(api.Calls(EFileCall::Flush), 1u);
    EXPECT_EQ(ReadBytes(target), "old");
    Write(target, "new"); // the system again
    EXPECT_EQ(api.Calls(EFileCall::Flush), 1u);
    EXPECT_EQ(ReadBytes(target), "new");
}

// Random contents written in random pieces, with a random fault at a random
// call: the file holds either the old or the new content, whole, and
// nothing else is left in the folder.
TEST_F(AtomicFileTest, RandomWritesWithRandomFaults) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const EFileCall calls[] = {EFileCall::Write,         EFileCall::Flush,   EFileCall::Close,
                               EFileCall::GetAttributes, EFileCall::Replace, EFileCall::Move};
    std::string current = "start";
    ASSERT_TRUE(WriteBytes(target, current));
    for (int round = 0; round < 150; round++) {
        std::string next = Pattern(random() % 200000, random());
        CFaultyFileApi api;
        int fault = static_cast<int>(random() % 8); // 6, 7: none
        if (fault < 6)
            api.Fail(calls[fault], ERROR_DISK_FULL, random() % 4);
        bool failed = false;
        try {
            CAtomicFile file(T(target), &api);
            size_t at = 0;
            while (at < next.size()) {
                size_t piece = std::min<size_t>(next.size() - at, 1 + random() % 90000);
                file.GetSink().WriteData(next.data() + at, static_cast<uint32_t>(piece));
                at += piece;
            }
            file.Commit();
        } catch (const tlib::TException&) {
            failed = true;
        }
        if (fault >= 6) {
            ASSERT_FALSE(failed) << "round " << round;
        }
        if (!failed)
            current = next;
        ASSERT_TRUE(ReadBytes(target) == current) << "round " << round << " fault " << fault;
        ASSERT_EQ(temp.Files(), Only(L"data.dat")) << "round " << round;
    }
}

// Where the target cannot be replaced but can be written, the placement may
// copy the finished file into it.
TEST_F(AtomicFileTest, PlacementsThatCopyInPlace) {
    ASSERT_TRUE(WriteBytes(target, "a longer original\r\n"));
    HANDLE other = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    {
        CAtomicFile file(T(target), nullptr, CAtomicFile::EPlacement::ReplaceOrCopy);
        file.GetSink().WriteData("short", 5);
        file.Commit();
    }
    EXPECT_EQ(ReadBytes(target), "short");
    EXPECT_EQ(temp.Files(), Only(L"data.dat"));
    CloseHandle(other);

    // A temporary file in another folder, copied in; the target keeps its
    // attributes.
    basetest::TempFolder elsewhere;
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    {
        CAtomicFile file(T(target), nullptr, CAtomicFile::EPlacement::Copy, T(elsewhere.PathOf()));
        EXPECT_EQ(CAtomicFile::FolderOf(file.GetTemporaryPath()), T(elsewhere.PathOf()));
        file.GetSink().WriteData("copied", 6);
        file.Commit();
    }
    EXPECT_EQ(ReadBytes(target), "copied");
    EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(elsewhere.Files().empty());
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);

    // Failures before the copy leave the target; during it, the temporary
    // file is kept as the one whole copy.
    struct Case {
        EFileCall call;
        bool kept;
    };
    const Case cases[] = {{EFileCall::Read, true},
                          {EFileCall::SetEnd, true},
                          {EFileCall::Flush, true},
                          {EFileCall::Write, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(target, "before"));
        CFaultyFileApi api;
        CAtomicFile file(T(target), &api, CAtomicFile::EPlacement::Copy, T(elsewhere.PathOf()));
        file.GetSink().WriteData("after", 5);
        // The sink's own write and flush come first; then the copy's.
        api.Fail(c.call, ERROR_DISK_FULL,
                 c.call == EFileCall::Write || c.call == EFileCall::Flush ? 1 : 0);
        EXPECT_THROW(file.Commit(), tlib::TException) << static_cast<int>(c.call);
        EXPECT_EQ(file.IsTemporaryKept(), c.kept) << static_cast<int>(c.call);
        EXPECT_EQ(ReadBytes(basetest::W(file.GetTemporaryPath())), "after");
        DeleteFileW(file.GetTemporaryPath().GetData());
    }
    // The target cannot be opened for writing: nothing was touched, nothing
    // is kept.
    ASSERT_TRUE(WriteBytes(target, "before"));
    CFaultyFileApi api;
    CAtomicFile file(T(target), &api, CAtomicFile::EPlacement::Copy, T(elsewhere.PathOf()));
    file.GetSink().WriteData("after", 5);
    api.Fail(EFileCall::Create, ERROR_ACCESS_DENIED);
    EXPECT_THROW(file.Commit(), tlib::TException);
    EXPECT_FALSE(file.IsTemporaryKept());
    EXPECT_EQ(ReadBytes(target), "before");
    EXPECT_TRUE(elsewhere.Files().empty());
}

// The names below (symbolic and hard links, names that differ only in
// letter case) cannot be made from inside Wine: a Unix program makes them,
// and the tests are skipped where none can be started.
namespace {

using testsupport::RunUnixProgramUntil;

std::wstring FinalFileOf(const std::wstring& path) {
    return basetest::W(CAtomicFile::FileOf(T(path)));
}

Codex::SFileKey KeyOf(const std::wstring& path) {
    Codex::SFileKey key;
    EXPECT_TRUE(Codex::IFileApi::System().Identify(path.c_str(), &key)) << basetest::Narrow(path);
    return key;
}

bool Listed(const basetest::TempFolder& temp, const std::wstring& name) {
    const std::vector<std::wstring> names = temp.Files();
    return std::find(names.begin(), names.end(), name) != names.end();
}

enum class EMade { Made, NoUnixProgram, NotListed };

// Puts a file named name holding bytes into the folder beside one whose
// name differs only in letter case (Wine would open that one instead of
// making a new file). Whether it is there is told by the folder's own
// listing, never by the code under test: a test whose names are made
// fails where that code does not see them.
EMade AddLookAlike(const basetest::TempFolder& temp, const std::wstring& name,
                   const std::string& bytes) {
    const std::wstring side = temp.PathOf(L"side");
    if (!CreateDirectoryW(side.c_str(), nullptr) || !WriteBytes(side + L"\\" + name, bytes))
        return EMade::NotListed;
    EMade made = EMade::NoUnixProgram;
    if (testsupport::RunUnixProgram(L"mv", {side + L"\\" + name, temp.Path()})) {
        made = EMade::NotListed;
        for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10)) {
            if (!basetest::FileExists(side + L"\\" + name) && Listed(temp, name)) {
                made = EMade::Made;
                break;
            }
        }
    }
    testsupport::RemoveTree(side);
    return made;
}

void WriteThrough(const std::wstring& path, const std::string& text,
                  CAtomicFile::EPlacement placement, Codex::IFileApi* api = nullptr) {
    CAtomicFile atomic(T(path), api, placement);
    atomic.GetSink().WriteData(text.data(), static_cast<uint32_t>(text.size()));
    atomic.Commit();
}

} // namespace

// A save through a symbolic link writes the file at the end of the chain,
// in that file's own folder; the links stay links, and nothing else appears
// or goes in either folder.
TEST(CAtomicFileNames, ALinkIsFollowedToTheFileItNames) {
    basetest::TempFolder home, links;
    const std::wstring file = home.Write(L"doc.txt", "old");
    const std::wstring relative = links.PathOf(L"relative.txt"), chain = links.PathOf(L"chain.txt");
    if (!RunUnixProgramUntil(
            L"ln", {file, relative}, [&] { return basetest::FileExists(relative); }, L"-sr"))
        GTEST_SKIP() << "no Unix ln here";
    ASSERT_TRUE(RunUnixProgramUntil(
        L"ln", {relative, chain}, [&] { return basetest::FileExists(chain); }, L"-s"));
    ASSERT_EQ(FinalFileOf(file), FinalFileOf(chain));
    const std::vector<std::wstring> homeNames = home.Files(), linkNames = links.Files();

    const struct {
        const char* name;
        std::wstring link;
        CAtomicFile::EPlacement placement;
    } cases[] = {
        {"relative link", relative, CAtomicFile::EPlacement::Replace},
        {"chain of links", chain, CAtomicFile::EPlacement::ReplaceOrCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CAtomicFile atomic(T(c.link), nullptr, c.placement);
            EXPECT_EQ(CAtomicFile::FolderOf(atomic.GetTemporaryPath()),
                      CAtomicFile::FolderOf(T(FinalFileOf(file))));
            atomic.GetSink().WriteData(c.name, static_cast<uint32_t>(strlen(c.name)));
            atomic.Commit();
        }
        EXPECT_EQ(ReadBytes(file), c.name);
        EXPECT_EQ(FinalFileOf(relative), FinalFileOf(file)) << "the relative link is one still";
        EXPECT_EQ(FinalFileOf(chain), FinalFileOf(file)) << "the chain is one still";
        EXPECT_EQ(home.Files(), homeNames);
        EXPECT_EQ(links.Files(), linkNames);
    }
    // Wine cannot delete every link.
    EXPECT_TRUE(RunUnixProgramUntil(L"rm", {chain, relative}, [&] {
        return !basetest::FileExists(chain) && !basetest::FileExists(relative);
    }));
}

// A file with a second name is written in place by a placement that may
// copy: both names show the new content and stay one file.
TEST(CAtomicFileNames, AFileWithTwoNamesStaysOneFile) {
    basetest::TempFolder temp;
    const std::wstring file = temp.Write(L"doc.txt", "old"), twin = temp.PathOf(L"twin.txt");
    if (!RunUnixProgramUntil(L"ln", {file, twin}, [&] { return basetest::FileExists(twin); }))
        GTEST_SKIP() << "no Unix ln here";
    const CAtomicFile::EPlacement placement = CAtomicFile::EPlacement::ReplaceOrCopy;
    WriteThrough(file, "through the first", placement);
    EXPECT_EQ(ReadBytes(twin), "through the first");
    WriteThrough(twin, "through the second name", placement);
    EXPECT_EQ(ReadBytes(file), "through the second name");
    const Codex::SFileKey a = KeyOf(file), b = KeyOf(twin);
    EXPECT_TRUE(a.SameFile(b));
    EXPECT_EQ(a.links, 2u);
    EXPECT_EQ(temp.Files(), (std::vector<std::wstring>{L"doc.txt", L"twin.txt"}));
}

// "A.txt" beside "a.txt": a save of A.txt writes A.txt, under that name,
// and a.txt keeps its bytes, also when Wine's ReplaceFileW would remove the
// original and fail. A step that finds the name opening another file stops
// without touching it.
TEST(CAtomicFileNames, ANameThatDiffersOnlyInCaseIsAnotherFile) {
    basetest::TempFolder temp;
    const std::wstring upper = temp.Write(L"A.txt", "upper"), lower = temp.PathOf(L"a.txt");
    const EMade made = AddLookAlike(temp, L"a.txt", "lower");
    if (made == EMade::NoUnixProgram)
        GTEST_SKIP() << "no Unix mv here to make a second spelling";
    const std::vector<std::wstring> both = {L"A.txt", L"a.txt"};
    ASSERT_EQ(made, EMade::Made) << "a.txt never showed in the folder's listing";
    ASSERT_EQ(temp.Files(), both);
    // The folder lists both names: the code under test must see them too.
    ASSERT_EQ(Codex::IFileApi::System().CountSpellings(upper.c_str()), 2u)
        << "the folder lists A.txt and a.txt, and CountSpellings does not count both";

    for (auto placement :
         {CAtomicFile::EPlacement::Replace, CAtomicFile::EPlacement::ReplaceOrCopy}) {
        WriteThrough(upper, "Qupper", placement);
        EXPECT_EQ(ReadBytes(upper), "Qupper");
        EXPECT_EQ(ReadBytes(lower), "lower");
        EXPECT_EQ(temp.Files(), both);
        ASSERT_TRUE(WriteBytes(upper, "upper"));
    }

    // Wine's ReplaceFileW where the folder's search misses the other name:
    // the original is gone, and the move that would finish the job must not
    // land on a.txt. The new content is kept in the temporary file.
    class CRemovingReplace : public Codex::CFaultyFileApi {
    public:
        BOOL Replace(const wchar_t* replaced, const wchar_t*) override {
            DeleteFileW(replaced);
            SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
            return FALSE;
        }
    } removing;
    removing.Fail(EFileCall::CountSpellings, ERROR_FILE_NOT_FOUND);
    {
        CAtomicFile atomic(T(upper), &removing);
        atomic.GetSink().WriteData("Qupper", 6);
        EXPECT_THROW_TEXT(atomic.Commit(),
                          L"CAtomicFile::Commit() - The name now opens another file");
        EXPECT_TRUE(atomic.IsNameTaken());
        EXPECT_TRUE(atomic.IsTemporaryKept());
        EXPECT_EQ(ReadBytes(basetest::W(atomic.GetTemporaryPath())), "Qupper");
        EXPECT_TRUE(DeleteFileW(atomic.GetTemporaryPath().GetData()));
    }
    EXPECT_EQ(ReadBytes(lower), "lower");
    EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"a.txt"});

    // The original went before the save was placed: only the other file
    // answers to the name now. It stays as it is, and nothing is kept.
    ASSERT_EQ(AddLookAlike(temp, L"A.txt", "upper"), EMade::Made);
    for (auto placement : {CAtomicFile::EPlacement::Replace, CAtomicFile::EPlacement::ReplaceOrCopy,
                           CAtomicFile::EPlacement::Copy}) {
        CAtomicFile atomic(T(upper), nullptr, placement);
        atomic.GetSink().WriteData("Qupper", 6);
        ASSERT_TRUE(DeleteFileW(upper.c_str()));
        EXPECT_THROW_TEXT(atomic.Commit(),
                          L"CAtomicFile::Commit() - Only a look-alike answers to the name");
        EXPECT_EQ(basetest::W(atomic.GetLookAlike()), lower);
        EXPECT_FALSE(atomic.IsTemporaryKept());
        EXPECT_EQ(ReadBytes(lower), "lower");
        EXPECT_EQ(temp.Files(), std::vector<std::wstring>{L"a.txt"});
        ASSERT_EQ(AddLookAlike(temp, L"A.txt", "upper"), EMade::Made);
    }
}

// Only "a.txt" is in the folder. Wine opens it for "A.txt", yet on a folder
// that tells letter case apart that name's file is missing: a save of A.txt
// never reaches a.txt. Wine cannot make the exact name beside it, so the
// save stops and names the file that answered; where the system can make
// it, the save does. On Windows both names are one, and the save writes it.
TEST(CAtomicFileNames, ANameOnlyALookAlikeAnswersToNamesNoFile) {
    basetest::TempFolder temp, elsewhere;
    const std::wstring lower = temp.Write(L"a.txt", "lower"), upper = temp.PathOf(L"A.txt");
    ASSERT_EQ(ReadBytes(upper), "lower") << "A.txt does not open a.txt here";
    const std::vector<std::wstring> onlyLower = {L"a.txt"};

    const struct {
        std::wstring path, lookAlike;
    } names[] = {
        {upper, lower},
        {temp.PathOf(L"A.TXT"), lower},
        {upper + L".", lower},
        {L"\\\\?\\" + upper, L"\\\\?\\" + lower},
        {lower, L""},
        {temp.PathOf(L"B.txt"), L""},
        {temp.PathOf(L"A*.txt"), L""},
    };
    for (const auto& n : names) {
        EXPECT_EQ(Codex::IFileApi::System().LookAlikeOf(n.path.c_str()), n.lookAlike)
            << basetest::Narrow(n.path);
    }
    EXPECT_EQ(FinalFileOf(upper), upper);

    const struct {
        const char* name;
        CAtomicFile::EPlacement placement;
        std::wstring folder;
    } cases[] = {
        {"replace", CAtomicFile::EPlacement::Replace, L""},
        {"replace or copy", CAtomicFile::EPlacement::ReplaceOrCopy, L""},
        {"copy from elsewhere", CAtomicFile::EPlacement::Copy, elsewhere.PathOf()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAtomicFile atomic(T(upper), nullptr, c.placement, T(c.folder));
        EXPECT_EQ(basetest::W(atomic.GetTarget()), upper);
        atomic.GetSink().WriteData("Xupper", 6);
        EXPECT_THROW_TEXT(atomic.Commit(),
                          L"CAtomicFile::Commit() - Only a look-alike answers to the name");
        EXPECT_EQ(basetest::W(atomic.GetLookAlike()), lower);
        EXPECT_FALSE(atomic.IsNameTaken());
        EXPECT_FALSE(atomic.IsTemporaryKept());
        EXPECT_EQ(ReadBytes(lower), "lower");
        EXPECT_EQ(temp.Files(), onlyLower);
        EXPECT_TRUE(elsewhere.Files().empty());
    }

    // Windows: A.txt is a.txt's name too.
    CFaultyFileApi windows;
    windows.SetCaseApart(CFaultyFileApi::ECase::Alike);
    EXPECT_EQ(windows.LookAlikeOf(upper.c_str()), L"");
    WriteThrough(upper, "one name", CAtomicFile::EPlacement::ReplaceOrCopy, &windows);
    EXPECT_EQ(ReadBytes(lower), "one name");
    EXPECT_EQ(temp.Files(), onlyLower);

    // A system that can make the exact name beside the other: a Unix
    // program renames into a folder of its own and from there.
    class CMakingExactNames : public CFaultyFileApi {
    public:
        explicit CMakingExactNames(const basetest::TempFolder& temp) : temp(temp) {}
        BOOL MoveNew(const wchar_t* from, const wchar_t* to) override {
            const std::wstring side = temp.PathOf(L"side"), name = wcsrchr(to, L'\\') + 1;
            CreateDirectoryW(side.c_str(), nullptr);
            const bool moved =
                RunUnixProgramUntil(L"mv", {from, side + L"\\" + name},
                                    [&] { return basetest::FileExists(side + L"\\" + name); }) &&
                RunUnixProgramUntil(L"mv", {side + L"\\" + name, temp.Path()},
                                    [&] { return Listed(temp, name); });
            RemoveDirectoryW(side.c_str());
            return moved;
        }

    private:
        const basetest::TempFolder& temp;
    } making(temp);
    WriteThrough(upper, "Xupper", CAtomicFile::EPlacement::ReplaceOrCopy, &making);
    if (!Listed(temp, L"A.txt"))
        GTEST_SKIP() << "no Unix mv here to make the exact name";
    EXPECT_EQ(ReadBytes(upper), "Xupper");
    EXPECT_EQ(ReadBytes(lower), "one name");
    EXPECT_EQ(temp.Files(), (std::vector<std::wstring>{L"A.txt", L"a.txt"}));
}

// Which folders tell letter case apart: none on Windows; under Wine a Unix
// file system, unless the system names one that keeps no case apart.
TEST(CAtomicFileNames, FoldersThatTellLetterCaseApart) {
    const struct {
        bool underWine;
        const wchar_t* fileSystem;
        bool apart;
    } cases[] = {
        {false, L"NTFS", false}, {false, L"", false},     {true, L"NTFS", true},
        {true, L"", true},       {true, nullptr, true},   {true, L"FAT", false},
        {true, L"fat32", false}, {true, L"exFAT", false}, {true, L"CDFS", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Codex::TellsCaseApartOn(c.underWine, c.fileSystem), c.apart)
            << c.underWine << " " << basetest::Narrow(c.fileSystem ? c.fileSystem : L"(none)");
    }
    // The test runs under Wine, in a temporary folder of a Unix file system.
    basetest::TempFolder temp;
    EXPECT_TRUE(Codex::IFileApi::System().TellsCaseApart(temp.PathOf(L"x.txt").c_str()));
}

// Between the start of a save and its placement another program put a file
// under the name: the save stops and leaves that file as it is.
TEST_F(AtomicFileTest, AFileThatTookTheNameMeanwhileIsLeftAlone) {
    const std::wstring other = temp.PathOf(L"other.dat");
    const struct {
        const char* name;
        bool original;
    } cases[] = {{"a new file's name", false}, {"a file renamed over the original", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(target.c_str());
        if (c.original) {
            ASSERT_TRUE(WriteBytes(target, "original"));
        }
        CAtomicFile atomic(T(target));
        atomic.GetSink().WriteData("ours", 4);
        ASSERT_TRUE(WriteBytes(other, "theirs"));
        ASSERT_TRUE(MoveFileExW(other.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_THROW_TEXT(atomic.Commit(),
                          L"CAtomicFile::Commit() - The name now opens another file");
        EXPECT_TRUE(atomic.IsNameTaken());
        EXPECT_EQ(ReadBytes(target), "theirs");
        EXPECT_EQ(temp.Files(), Only(L"data.dat"));
    }
}

// "t.txt." beside "t.txt", reached through "\\?\": Wine tells the final
// path of the first as the second's name. The save writes the name given.
TEST(CAtomicFileNames, ANameTheSystemSpellsAsAnotherFileIsWrittenAsGiven) {
    basetest::TempFolder temp;
    const std::wstring plain = temp.Write(L"t.txt", "plain");
    const std::wstring dotted = L"\\\\?\\" + temp.PathOf(L"t.txt.");
    ASSERT_TRUE(WriteBytes(dotted, "dotted"));
    ASSERT_EQ(ReadBytes(plain), "plain");
    EXPECT_EQ(FinalFileOf(dotted), dotted);
    WriteThrough(dotted, "new", CAtomicFile::EPlacement::ReplaceOrCopy);
    EXPECT_EQ(ReadBytes(dotted), "new");
    EXPECT_EQ(ReadBytes(plain), "plain");
    EXPECT_TRUE(DeleteFileW(dotted.c_str()));
}
