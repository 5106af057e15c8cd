/*
 * Tests the file-writing layer: CFileSystem turns SFileOptions flags into a Win32 share mode and
 * flags, rejects contradicting attributes and opens handles, and CFileSink writes through them.
 * Small writes collect in a buffer of kBufferSize bytes and larger ones go straight to the system,
 * and every failure surfaces as a tlib::TException with a fixed message. CFaultyFileApi, handed to
 * a sink in place of the real calls, makes Write, Flush or Close fail or write short, so failure
 * paths run without a broken disk. After WriteBehind() the writing moves to a writer thread, and
 * GetSpace and Produced lend buffer room to fill in place. Each fixture test works only in its own
 * temporary folder.
 */
#include "base/tests/TestSupport.h"

#include "base/CFaultyFileApi.h"
#include "base/CFileSink.h"
#include "base/CFileSystem.h"
#include "base/CWriteBehind.h"
#include "base/WinApi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using basetest::S;
using Codex::CFileSink;
using Codex::CFileSystem;
using Codex::IFileSink;
using Codex::SFileOptions;

namespace {

// A private folder under the temporary path, removed with what it holds.
class FileSinkTest : public ::testing::Test {
protected:
    // Every path a test builds goes through PathOf into this folder, so tests that reuse names
    // such as "shared.txt" cannot meet each other's files.
    basetest::TempFolder temp;

    std::wstring PathOf(const wchar_t* name) const { return temp.PathOf(name); }
    // The CFileSystem calls take paths as tlib::TString, so the fixture converts them here.
    static tlib::TString T(const std::wstring& s) { return basetest::T(s); }
    static std::string ReadFile(const std::wstring& path) { return basetest::ReadBytes(path); }
    // ASSERT_TRUE in a helper returns only from this helper: a failed write is recorded, but the
    // calling test goes on.
    static void WriteFile(const std::wstring& path, const std::string& content) {
        ASSERT_TRUE(basetest::WriteBytes(path, content));
    }

    // Opens path for reading the way another program would.
    static HANDLE OpenOther(const std::wstring& path, DWORD access, DWORD share) {
        // Returns INVALID_HANDLE_VALUE instead of throwing, so a test can read GetLastError
        // afterwards, for example to expect a sharing violation.
        return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

// Starts from all-false options and sets each listed flag by member pointer, so Options({}) is all
// false and a flag listed twice is simply set twice.
SFileOptions Options(std::initializer_list<bool SFileOptions::*> set) {
    SFileOptions o = {};
    for (bool SFileOptions::*flag : set)
        o.*flag = true;
    return o;
}

} // namespace

// GetDefaultOptions(false) must set only attributeNormal and GetDefaultOptions(true) nothing, and
// the size check fails as soon as a field is added or changed.
TEST(CFileSystem, DefaultOptions) {
    SFileOptions normal = CFileSystem::GetDefaultOptions(false);
    SFileOptions none = CFileSystem::GetDefaultOptions(true);
    // Member pointers let one loop check every flag against both defaults.
    const bool SFileOptions::*all[] = {
        &SFileOptions::shareRead,        &SFileOptions::shareWrite,
        &SFileOptions::shareDelete,      &SFileOptions::attributeNormal,
        &SFileOptions::attributeArchive, &SFileOptions::attributeTemporary,
        &SFileOptions::deleteOnClose,    &SFileOptions::sequentialScan,
    };
    for (const bool SFileOptions::*flag : all) {
        EXPECT_EQ(normal.*flag, flag == &SFileOptions::attributeNormal);
        EXPECT_FALSE(none.*flag);
    }
    EXPECT_EQ(sizeof(SFileOptions), 8u);
}

TEST(CFileSystem, OptionsMapToShareModeAndFlags) {
    struct Case {
        SFileOptions options;
        uint32_t share, flags;
    };
    // Expected values are the Win32 FILE_SHARE_* and attribute or flag bits, combined by OR:
    // archive 0x20 with temporary 0x100 gives 0x120, and normal 0x80 with delete-on-close
    // 0x04000000 and sequential scan 0x08000000 gives 0x0C000080.
    const Case cases[] = {
        {Options({}), 0, 0},
        {Options({&SFileOptions::shareRead}), 1, 0},
        {Options({&SFileOptions::shareWrite}), 2, 0},
        {Options({&SFileOptions::shareDelete}), 4, 0},
        {Options({&SFileOptions::shareRead, &SFileOptions::shareWrite, &SFileOptions::shareDelete}),
         7, 0},
        {Options({&SFileOptions::attributeNormal}), 0, 0x80},
        {Options({&SFileOptions::attributeArchive}), 0, 0x20},
        {Options({&SFileOptions::attributeTemporary}), 0, 0x100},
        {Options({&SFileOptions::attributeArchive, &SFileOptions::attributeTemporary}), 0, 0x120},
        {Options({&SFileOptions::deleteOnClose}), 0, 0x04000000},
        {Options({&SFileOptions::sequentialScan}), 0, 0x08000000},
        {Options({&SFileOptions::attributeNormal, &SFileOptions::deleteOnClose,
                  &SFileOptions::sequentialScan, &SFileOptions::shareRead}),
         1, 0x0C000080},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        // Rows have no names, so the index in the message tells which one failed.
        EXPECT_EQ(CFileSystem::ShareMode(cases[i].options), cases[i].share) << "row " << i;
        EXPECT_EQ(CFileSystem::FlagsAndAttributes(cases[i].options), cases[i].flags) << "row " << i;
    }
}

TEST_F(FileSinkTest, ContradictingOptionsAreRejectedBeforeTheFileIsTouched) {
    // Each set pairs attributeNormal with another attribute, and each must be refused.
    const SFileOptions bad[] = {
        Options({&SFileOptions::attributeNormal, &SFileOptions::attributeArchive}),
        Options({&SFileOptions::attributeNormal, &SFileOptions::attributeTemporary}),
        Options({&SFileOptions::attributeNormal, &SFileOptions::attributeArchive,
                 &SFileOptions::attributeTemporary, &SFileOptions::shareRead}),
    };
    std::wstring path = PathOf(L"never.txt");
    for (const SFileOptions& o : bad) {
        EXPECT_THROW_TEXT(CFileSystem::CreateFileSink(T(path), o),
                          L"CFileSystem::GetFileHandle() - Invalid options");
        // No file may appear, which shows the options are checked before CreateFile is called.
        EXPECT_FALSE(basetest::FileExists(path));
    }
}

TEST_F(FileSinkTest, CreatesAndTruncates) {
    std::wstring path = PathOf(L"doc.txt");
    // Old content longer than the new one shows truncation: the size is zero right after creation,
    // before any write.
    WriteFile(path, "old content that is longer");
    std::unique_ptr<IFileSink> sink(
        CFileSystem::CreateFileSink(T(path), CFileSystem::GetDefaultOptions(false)));
    WIN32_FILE_ATTRIBUTE_DATA info;
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info));
    EXPECT_EQ(info.nFileSizeLow, 0u); // truncated at once
    // These tests expect false from a successful WriteData, and a zero-length write is accepted as
    // well.
    EXPECT_FALSE(sink->WriteData("", 0));
    EXPECT_FALSE(sink->WriteData("new", 3));
    sink->Close();
    // Only "new" remains: the old bytes went at creation, and the buffered bytes arrive by Close
    // at the latest.
    EXPECT_EQ(ReadFile(path), "new");

    // Opening and closing without a write still leaves an existing, empty file.
    std::unique_ptr<IFileSink> empty(
        CFileSystem::CreateFileSink(T(path), CFileSystem::GetDefaultOptions(false)));
    empty->Close();
    EXPECT_TRUE(basetest::FileExists(path));
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(FileSinkTest, MissingFolderFails) {
    // A missing folder and a missing file opened with OPEN_EXISTING both end in CreateFile
    // failing, with the same message.
    EXPECT_THROW_TEXT(CFileSystem::CreateFileSink(T(PathOf(L"missing\\doc.txt")),
                                                  CFileSystem::GetDefaultOptions(false)),
                      L"CFileSystem::GetFileHandle() - CreateFile() failed");
    EXPECT_THROW_TEXT(CFileSystem::GetFileHandle(T(PathOf(L"absent.txt")), GENERIC_READ,
                                                 OPEN_EXISTING,
                                                 CFileSystem::GetDefaultOptions(false)),
                      L"CFileSystem::GetFileHandle() - CreateFile() failed");
}

TEST_F(FileSinkTest, SharingOptionsOnRealFiles) {
    struct Case {
        const char* name;
        SFileOptions options;
        DWORD otherAccess, otherShare;
        bool otherMayOpen;
    };
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // The sink opens first, then another handle asks for its access with its own share mode; the
    // default options share nothing, so even a reader is refused.
    const Case cases[] = {
        {"no sharing, reader", CFileSystem::GetDefaultOptions(false), GENERIC_READ, all, false},
        {"share read, reader", Options({&SFileOptions::shareRead}), GENERIC_READ, all, true},
        {"share read, writer", Options({&SFileOptions::shareRead}), GENERIC_WRITE, all, false},
        {"share write, writer", Options({&SFileOptions::shareWrite}), GENERIC_WRITE, all, true},
        {"share delete, deleter", Options({&SFileOptions::shareDelete}), DELETE, all, true},
        {"share read, reader who denies writing", Options({&SFileOptions::shareRead}), GENERIC_READ,
         FILE_SHARE_READ, false},
    };
    for (const Case& c : cases) {
        // Each round reuses the same path; the sink truncates on creation and is closed at the end
        // of the round, so the next round can open it again.
        std::wstring path = PathOf(L"shared.txt");
        std::unique_ptr<IFileSink> sink(CFileSystem::CreateFileSink(T(path), c.options));
        HANDLE other = OpenOther(path, c.otherAccess, c.otherShare);
        EXPECT_EQ(other != INVALID_HANDLE_VALUE, c.otherMayOpen) << c.name;
        if (other != INVALID_HANDLE_VALUE)
            CloseHandle(other);
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << c.name;
        sink->Close();
    }
}

TEST_F(FileSinkTest, FlagOptionsOnRealFiles) {
    // With deleteOnClose the file exists while the sink is open and is gone once Close releases
    // the handle.
    std::wstring gone = PathOf(L"gone.tmp");
    std::unique_ptr<IFileSink> sink(CFileSystem::CreateFileSink(
        T(gone), Options({&SFileOptions::deleteOnClose, &SFileOptions::sequentialScan})));
    sink->WriteData("x", 1);
    EXPECT_TRUE(basetest::FileExists(gone));
    sink->Close();
    EXPECT_FALSE(basetest::FileExists(gone));

    // A plug-in's temporary file: no sharing, temporary attribute, kept.
    std::wstring temporary = PathOf(L"plugin.tmp");
    // GetDefaultOptions(true) sets no flag, so nothing is shared; adding only the temporary
    // attribute, without deleteOnClose, keeps the file after Close.
    SFileOptions o = CFileSystem::GetDefaultOptions(true);
    o.attributeTemporary = true;
    std::unique_ptr<IFileSink> tmp(CFileSystem::CreateFileSink(T(temporary), o));
    tmp->WriteData("data", 4);
    tmp->Close();
    EXPECT_EQ(ReadFile(temporary), "data");
}

TEST_F(FileSinkTest, CloseAndWriteAfterClose) {
    std::unique_ptr<IFileSink> sink(
        CFileSystem::CreateFileSink(T(PathOf(L"c.txt")), CFileSystem::GetDefaultOptions(false)));
    sink->Close();
    // A second Close throws, and so does any write after Close, even of zero bytes, so the closed
    // check comes before anything depends on the length.
    EXPECT_THROW_TEXT(sink->Close(), L"CFileSink::Close() - File already closed");
    EXPECT_THROW_TEXT(sink->WriteData("a", 1), L"CFileSink::WriteData() - File is closed");
    EXPECT_THROW_TEXT(sink->WriteData("", 0), L"CFileSink::WriteData() - File is closed");
}

TEST_F(FileSinkTest, SmallAndLargeWritesKeepTheirOrder) {
    std::wstring path = PathOf(L"mixed.bin");
    std::string expected;
    std::unique_ptr<IFileSink> sink(
        CFileSystem::CreateFileSink(T(path), CFileSystem::GetDefaultOptions(false)));
    // Sizes just under, at and over 65536 and far above it mix writes that are buffered with ones
    // that are not; any reordering between them would show in the file.
    uint32_t sizes[] = {1, 2, 65533, 2, 65536, 3, 200000, 65535, 1, 70000, 7};
    char next = 'a';
    for (uint32_t n : sizes) {
        std::string piece(n, next);
        // Each piece gets the next letter, wrapping after 'z', so a piece that lands in the wrong
        // place changes the content.
        next = next == 'z' ? 'a' : next + 1;
        EXPECT_FALSE(sink->WriteData(piece.data(), n));
        expected += piece;
    }
    sink->Close();
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(FileSinkTest, FailedWritesAreReportedAndTheSinkStillCloses) {
    std::wstring path = PathOf(L"readonly.txt");
    // The sinks below get handles with read access only, so every WriteFile through them fails and
    // "keep" must stay untouched.
    WriteFile(path, "keep");

    // A small write is buffered: Close reports the failure, and is done.
    {
        CFileSink sink(OpenOther(path, GENERIC_READ, FILE_SHARE_READ));
        // Two bytes fit the buffer, so no system call is made yet and the write reports success.
        EXPECT_FALSE(sink.WriteData("ab", 2));
        EXPECT_THROW_TEXT(sink.Close(), L"CFileSink::Close() - WriteFile() failed");
        // The failing Close still counts as a close: a second Close throws the already-closed
        // message.
        EXPECT_THROW_TEXT(sink.Close(), L"CFileSink::Close() - File already closed");
    }
    // A large write reaches the system at once and fails there.
    {
        CFileSink sink(OpenOther(path, GENERIC_READ, FILE_SHARE_READ));
        // One byte more than the buffer holds goes to the system inside WriteData, and the failure
        // shows there.
        std::string big(CFileSink::kBufferSize + 1, 'b');
        EXPECT_THROW_TEXT(sink.WriteData(big.data(), static_cast<uint32_t>(big.size())),
                          L"CFileSink::WriteData() - WriteFile() failed");
        // This Close is expected not to throw, since the failed large write left nothing buffered.
        sink.Close();
    }
    // A buffer flushed by a later write fails in that write.
    {
        CFileSink sink(OpenOther(path, GENERIC_READ, FILE_SHARE_READ));
        std::string most(CFileSink::kBufferSize - 1, 'c');
        // kBufferSize - 1 bytes leave room for one more; the two-byte write does not fit, so the
        // buffer goes to the system first and that failure belongs to the second call.
        sink.WriteData(most.data(), static_cast<uint32_t>(most.size()));
        EXPECT_THROW_TEXT(sink.WriteData("de", 2), L"CFileSink::WriteData() - WriteFile() failed");
        sink.Close();
    }
    EXPECT_EQ(ReadFile(path), "keep");
}

TEST_F(FileSinkTest, ShortWriteIsAFailure) {
    // A non-blocking pipe takes only what fits in its buffer and reports
    // success with a smaller count.
    std::wstring name = L"\\\\.\\pipe\\qb-short-write-" + std::to_wstring(GetCurrentProcessId());
    // An inbound pipe, byte mode, non-blocking, with 4096-byte buffers and no reader, fills up and
    // so accepts only part of a large write.
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_NOWAIT, 1, 4096,
                                     4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    SetNamedPipeHandleState(client, &mode, nullptr, nullptr);

    std::string big(4 * CFileSink::kBufferSize, 'p');
    DWORD written = 0;
    BOOL ok = ::WriteFile(client, big.data(), static_cast<DWORD>(big.size()), &written, nullptr);
    // When the probe write failed outright or took everything, no short write can be produced
    // here, so the test is skipped rather than failed.
    if (!ok || written == big.size()) {
        CloseHandle(client);
        CloseHandle(server);
        GTEST_SKIP() << "this system does not make short pipe writes (ok=" << ok
                     << ", written=" << written << ")";
    }
    CloseHandle(client);
    CloseHandle(server);

    // A new pipe pair starts empty, so the sink's write meets the same condition the probe found.
    server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0,
                              nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    client = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    SetNamedPipeHandleState(client, &mode, nullptr, nullptr);
    {
        CFileSink sink(client);
        // The data is far larger than the buffer, so it goes to the system in this call; a success
        // with fewer bytes written must still throw.
        EXPECT_THROW_TEXT(sink.WriteData(big.data(), static_cast<uint32_t>(big.size())),
                          L"CFileSink::WriteData() - WriteFile() failed");
        sink.Close();
    }
    CloseHandle(server);
}

TEST_F(FileSinkTest, AnOpenSinkIsClosedQuietlyWhenDestroyed) {
    std::wstring path = PathOf(L"left-open.txt");
    // Deleting through an IFileSink pointer must reach CFileSink's destructor, which has to close
    // the handle and write the buffered bytes without throwing.
    IFileSink* sink = CFileSystem::CreateFileSink(T(path), CFileSystem::GetDefaultOptions(false));
    sink->WriteData("unsaved", 7);
    delete sink; // through the interface, without Close: no throw, nothing lost
    EXPECT_EQ(ReadFile(path), "unsaved");
    // Opening with no sharing succeeds only when no other handle is open on the file.
    HANDLE exclusive = OpenOther(path, GENERIC_WRITE, 0);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE); // the handle was closed
    CloseHandle(exclusive);

    // Destroyed during unwinding after a failed write.
    try {
        // The sink is destroyed during unwinding while still open; a throw from its destructor at
        // that point would end the program.
        CFileSink failing(OpenOther(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
        std::string big(CFileSink::kBufferSize + 1, 'x');
        failing.WriteData(big.data(), static_cast<uint32_t>(big.size()));
        ADD_FAILURE() << "the write should fail";
    } catch (const tlib::TException& e) {
        EXPECT_STREQ(e.GetMessage(), L"CFileSink::WriteData() - WriteFile() failed");
    }
}

// Prints what a save that writes one character at a time costs.
TEST_F(FileSinkTest, BenchmarkCharacterWrites) {
    std::wstring path = PathOf(L"bench.txt");
    // 4 Mi two-byte writes make 8 MiB, the figure printed below.
    const int chars = 4 * 1024 * 1024;
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<IFileSink> sink(
        CFileSystem::CreateFileSink(T(path), CFileSystem::GetDefaultOptions(false)));
    wchar_t c = L'a';
    for (int i = 0; i < chars; i++)
        sink->WriteData(&c, 2);
    sink->Close();
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ figures  ] %d two-byte writes (%d MiB) to a file: %.0f ms\n", chars,
                chars * 2 / (1024 * 1024), ms);
    WIN32_FILE_ATTRIBUTE_DATA info;
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info));
    // The size must be 8388608 bytes, chars * 2, so no write was lost; nFileSizeLow is enough
    // below 4 GiB.
    EXPECT_EQ(info.nFileSizeLow, static_cast<DWORD>(chars * 2));

    // For comparison: one system call per character.
    const int direct = 100000;
    start = std::chrono::steady_clock::now();
    HANDLE h = CreateFileW(PathOf(L"direct.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written;
    for (int i = 0; i < direct; i++)
        ::WriteFile(h, &c, 2, &written, nullptr);
    CloseHandle(h);
    ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ figures  ] %d two-byte WriteFile calls without a buffer: %.0f ms\n", direct, ms);
}

TEST_F(FileSinkTest, FlushToDiskWritesTheBufferBeforeClose) {
    std::wstring path = PathOf(L"flushed.txt");
    // Sharing read lets the test read the file while the sink still holds it open.
    SFileOptions shared = Options({&SFileOptions::shareRead});
    // The cast reaches CFileSink members such as FlushToDisk through the pointer that
    // CreateFileSink returns.
    std::unique_ptr<CFileSink> sink(
        static_cast<CFileSink*>(CFileSystem::CreateFileSink(T(path), shared)));
    sink->WriteData("abc", 3);
    EXPECT_EQ(ReadFile(path), ""); // still in the buffer
    sink->FlushToDisk();
    EXPECT_EQ(ReadFile(path), "abc");
    sink->FlushToDisk(); // nothing buffered: still a flush, and no harm
    sink->WriteData("de", 2);
    sink->Close();
    EXPECT_EQ(ReadFile(path), "abcde");
    // FlushToDisk after Close throws with its own closed message.
    EXPECT_THROW_TEXT(sink->FlushToDisk(), L"CFileSink::FlushToDisk() - File is closed");
}

TEST_F(FileSinkTest, FlushToDiskReportsEachFailure) {
    struct Case {
        Codex::EFileCall call;
        const wchar_t* text;
    };
    // The two messages show that FlushToDisk first writes the buffer and then calls
    // FlushFileBuffers, and reports whichever step fails.
    const Case cases[] = {
        {Codex::EFileCall::Write, L"CFileSink::FlushToDisk() - WriteFile() failed"},
        {Codex::EFileCall::Flush, L"CFileSink::FlushToDisk() - FlushFileBuffers() failed"},
    };
    for (const Case& c : cases) {
        Codex::CFaultyFileApi api;
        // The named call fails with ERROR_DISK_FULL until Heal.
        api.Fail(c.call, ERROR_DISK_FULL);
        HANDLE h = CFileSystem::GetFileHandle(T(PathOf(L"f.txt")), GENERIC_WRITE, CREATE_ALWAYS,
                                              CFileSystem::GetDefaultOptions(false));
        CFileSink sink(h, &api);
        sink.WriteData("x", 1);
        EXPECT_THROW_TEXT(sink.FlushToDisk(), c.text);
        // With the fault cleared Close succeeds, and the count checks that it went through the
        // faulty api exactly once.
        api.Heal();
        sink.Close(); // the sink stays usable for its owner to close
        EXPECT_EQ(api.Calls(Codex::EFileCall::Close), 1u);
    }
    // A short write during the flush is a failure too: a full disk, though
    // the system set no error.
    Codex::CFaultyFileApi api;
    // Writes now report success with fewer bytes and no error set; the sink must turn this into
    // ERROR_DISK_FULL, both as the last error and in GetError.
    api.ShortWrites();
    CFileSink sink(CFileSystem::GetFileHandle(T(PathOf(L"s.txt")), GENERIC_WRITE, CREATE_ALWAYS,
                                              CFileSystem::GetDefaultOptions(false)),
                   &api);
    sink.WriteData("xy", 2);
    EXPECT_THROW_TEXT(sink.FlushToDisk(), L"CFileSink::FlushToDisk() - WriteFile() failed");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(sink.GetError(), static_cast<DWORD>(ERROR_DISK_FULL));
    sink.Close();
}

TEST_F(FileSinkTest, AFailedCloseIsReportedAndTheHandleIsStillClosed) {
    Codex::CFaultyFileApi api;
    // Only the result of the close is faked; the DeleteFileW below shows the handle was really
    // released.
    api.Fail(Codex::EFileCall::Close, ERROR_INVALID_HANDLE);
    std::wstring path = PathOf(L"close.txt");
    {
        CFileSink sink(CFileSystem::GetFileHandle(T(path), GENERIC_WRITE, CREATE_ALWAYS,
                                                  CFileSystem::GetDefaultOptions(false)),
                       &api);
        // "z" is buffered and written during Close before the failing close step, as the later
        // read shows.
        sink.WriteData("z", 1);
        EXPECT_THROW_TEXT(sink.Close(), L"CFileSink::Close() - CloseHandle() failed");
    }
    EXPECT_EQ(ReadFile(path), "z");
    // DeleteFileW succeeds only when no handle without delete sharing is still open on the file.
    EXPECT_TRUE(DeleteFileW(path.c_str())); // nothing holds the file
}

// Writes on the writer thread: random pieces, tiny to several blocks, some
// written before the switch, some copied in by WriteData and some put into
// room the sink lends (used in part or whole), give the file exactly the
// bytes written, in order.
TEST_F(FileSinkTest, WriteBehindKeepsEveryByteInOrder) {
    // The seed changes on every run; SCOPED_TRACE prints it with any failure so that the run can
    // be repeated with that seed.
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 6; round++) {
        std::wstring path = PathOf(L"behind.bin");
        CFileSink sink(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        std::string expected;
        // total may be zero, and then the round checks an empty file.
        size_t total = random() % (3 * Codex::CWriteBehind::kBlockSize);
        bool switched = false;
        while (expected.size() < total) {
            // The switch happens once, with chance one in four per step or past half of total at
            // the latest, so some bytes always go through the plain buffer first.
            if (!switched && (random() % 4 == 0 || expected.size() > total / 2)) {
                sink.WriteBehind();
                switched = true;
            }
            if (random() % 3 == 0) {
                // Lent room: at least what was asked, filled in part or
                // whole.
                static const uint32_t asks[] = {1, 272, 4096, 70000};
                // An ask may exceed the buffer; the assert demands only min(ask, kBufferSize), so
                // the room for 70000 may be smaller than asked.
                uint32_t ask = asks[random() % 4], room = 0;
                uint8_t* space = sink.GetSpace(ask, &room);
                uint32_t most = CFileSink::kBufferSize;
                ASSERT_GE(room, std::min(ask, most));
                // Half the time all the room is used, otherwise a random part of it, down to
                // Produced(0).
                uint32_t n = random() % 2 ? room : static_cast<uint32_t>(random() % (room + 1));
                for (uint32_t i = 0; i < n; i++)
                    space[i] = static_cast<uint8_t>(random() >> (i % 8));
                sink.Produced(n);
                expected.append(reinterpret_cast<const char*>(space), n);
                continue;
            }
            static const uint32_t limits[] = {16, 70000, Codex::CWriteBehind::kBlockSize / 2,
                                              Codex::CWriteBehind::kBlockSize + 5};
            // Lengths run from 1 to just over one block, so writes cross block edges.
            uint32_t n = random() % limits[random() % 4] + 1;
            std::string piece(n, '\0');
            // Only every 97th byte is random and the rest stay zero: cheap to fill, yet pieces
            // still differ.
            for (uint32_t i = 0; i < n; i += 97)
                piece[i] = static_cast<char>(random());
            ASSERT_FALSE(sink.WriteData(piece.data(), n));
            expected += piece;
        }
        // Odd rounds flush before Close, so both ways of finishing must deliver every byte.
        if (round % 2)
            sink.FlushToDisk();
        sink.Close();
        // Comparing with == prints only the size on failure, not megabytes of data.
        ASSERT_TRUE(ReadFile(path) == expected)
            << "round " << round << ", " << expected.size() << " bytes";
    }
}

// A write that fails on the writer thread shows at a later write, or at the
// latest when the sink is flushed or closed, with the system's error code;
// a short one (success reported, no error set) as a full disk.
TEST_F(FileSinkTest, WriteBehindReportsAFailedOrShortWrite) {
    const struct {
        bool shortWrite;
        uint32_t skip;
        bool lent; // the bytes put into lent room instead of copied in
    } rows[] = {{false, 0, false}, {false, 1, false}, {false, 3, false}, {true, 0, false},
                {true, 2, false},  {false, 0, true},  {false, 2, true},  {true, 1, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.shortWrite ? "short" : "failed") + " write after " +
                     std::to_string(r.skip) + (r.lent ? ", lent room" : ""));
        std::wstring path = PathOf(L"behind-fault.bin");
        Codex::CFaultyFileApi api;
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        CFileSink sink(handle, &api);
        sink.WriteBehind();
        if (r.shortWrite)
            api.ShortWrites(r.skip);
        else
            api.Fail(Codex::EFileCall::Write, ERROR_IO_DEVICE, r.skip, 1);
        std::string block(300000, 'w');
        bool thrown = false;
        // The fault happens on the writer thread, so it shows at some later call; at most 100
        // blocks of 300000 bytes are tried, stopping at the first throw.
        for (int i = 0; i < 100 && !thrown; i++) {
            try {
                if (r.lent) {
                    uint32_t room = 0;
                    uint8_t* space = sink.GetSpace(static_cast<uint32_t>(block.size()), &room);
                    ASSERT_GE(room, block.size());
                    std::memset(space, 'w', block.size());
                    sink.Produced(static_cast<uint32_t>(block.size()));
                } else {
                    sink.WriteData(block.data(), static_cast<uint32_t>(block.size()));
                }
            } catch (const tlib::TException&) {
                thrown = true;
            }
        }
        // If no write reported the fault, FlushToDisk must.
        if (!thrown) {
            try {
                sink.FlushToDisk();
            } catch (const tlib::TException&) {
                thrown = true;
            }
        }
        EXPECT_TRUE(thrown);
        const DWORD expected = r.shortWrite ? ERROR_DISK_FULL : ERROR_IO_DEVICE;
        // A short write reads as ERROR_DISK_FULL, a failed one as the code the fake set.
        EXPECT_EQ(GetLastError(), expected);
        EXPECT_EQ(sink.GetError(), expected);
        // Close throws too, although a write or the flush already reported the fault.
        EXPECT_THROW(sink.Close(), tlib::TException);
    }
}
