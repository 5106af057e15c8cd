// What a path names: device and pipe names told by their spelling, and the
// things on disk told without reading or writing them.
#include "app/textfile/PathKind.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "base/tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace tftest;

TEST(PathKind, NamesInTheDeviceNamespace) {
    const struct {
        const wchar_t* path;
        EPathKind kind;
    } rows[] = {
        {L"C:\\docs\\a.txt", EPathKind::File},
        {L"\\\\server\\share\\a.txt", EPathKind::File},
        {L"\\\\?\\C:\\docs\\a.txt", EPathKind::File},
        {L"\\\\.\\c:\\docs\\a.txt", EPathKind::File},
        {L"\\\\?\\UNC\\server\\share\\a.txt", EPathKind::File},
        {L"\\\\?\\Volume{0f1e2d3c-0000-0000-0000-000000000000}\\a.txt", EPathKind::File},
        {L"\\\\.\\pipe\\name", EPathKind::Pipe},
        {L"\\\\.\\PIPE\\name", EPathKind::Pipe},
        {L"\\\\?\\pipe\\name", EPathKind::Pipe},
        {L"\\\\.\\NUL", EPathKind::Device},
        {L"\\\\.\\COM1", EPathKind::Device},
        {L"\\\\.\\PhysicalDrive0", EPathKind::Device},
        {L"\\\\.\\C:", EPathKind::File},
    };
    for (const auto& r : rows)
        EXPECT_EQ(PathKindOfName(r.path), r.kind) << basetest::Narrow(r.path);
}

TEST(PathKind, ThingsOnDisk) {
    basetest::TempFolder temp;
    const std::wstring file = temp.PathOf(L"a.txt");
    ASSERT_TRUE(basetest::WriteBytes(file, "a\n"));
    {
        // CNonFiles makes things in the temp folder that are not files, and each must be told as
        // its own kind. PipeWasConnected must stay false, so telling the pipe apart did not open
        // it as a client.
        CNonFiles nonFiles(temp.PathOf());
        for (const auto& e : nonFiles.entries)
            EXPECT_EQ(PathKindOf(basetest::T(e.path)), e.kind) << e.name;
        EXPECT_FALSE(nonFiles.PipeWasConnected()) << "the pipe was connected to";
    }
    EXPECT_EQ(PathKindOf(basetest::T(file)), EPathKind::File);
    EXPECT_EQ(PathKindOf(basetest::T(temp.PathOf(L"missing.txt"))), EPathKind::Missing);
    // A missing parent folder gives Missing, just as a missing file does.
    EXPECT_EQ(PathKindOf(basetest::T(temp.PathOf(L"missing\\a.txt"))), EPathKind::Missing);
}

// The refusal quotes the path exactly as given, backslashes and prefix included, and names the
// kind.
TEST(PathKind, TheRefusalNamesThePath) {
    EXPECT_EQ(NotAFileText(basetest::S(L"Z:\\docs\\fifo.txt"), EPathKind::Pipe),
              "\"Z:\\docs\\fifo.txt\" is a pipe, not a file");
    EXPECT_EQ(NotAFileText(basetest::S(L"\\\\.\\pipe\\x"), EPathKind::Pipe),
              "\"\\\\.\\pipe\\x\" is a pipe, not a file");
    EXPECT_EQ(NotAFileText(basetest::S(L"Z:\\docs\\NUL"), EPathKind::Device),
              "\"Z:\\docs\\NUL\" is a device, not a file");
    EXPECT_EQ(NotAFileText(basetest::S(L"Z:\\docs\\sub"), EPathKind::Folder),
              "\"Z:\\docs\\sub\" is a folder, not a file");
}
