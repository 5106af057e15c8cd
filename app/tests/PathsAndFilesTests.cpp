// Paths of the command line, the elevation check and the temporary files,
// against the real file system under Wine.
#include "app/AppStrings.h"
#include "app/CFileIdentity.h"
#include "app/ElevationCheck.h"
#include "app/PathTools.h"
#include "app/TemporaryFiles.h"
#include "app/filewatch/CFileStamp.h"
#include "app/logic/CFileChangedModel.h"
#include "app/textfile/DocumentLoad.h"
#include "base/CFaultyFileApi.h"
#include "base/IFileSink.h"
#include "framework/Exception.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TStringText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using testsupport::T;

std::string FailureOf(const std::wstring& directory, const std::wstring& path) {
    try {
        qb::MakeAbsolutePath(T(directory), T(path));
        return "";
    } catch (fw::Exception& e) {
        return e.Message();
    }
}

} // namespace

TEST(MakeAbsolutePath, ResolvesAgainstTheGivenDirectory) {
    struct SCase {
        const wchar_t *Directory, *Path, *Result;
    } cases[] = {
        {L"C:\\work", L"a.txt", L"C:\\work\\a.txt"},
        {L"C:\\work\\sub", L"..\\a.txt", L"C:\\work\\a.txt"},
        {L"C:\\work", L".\\x\\..\\b.txt", L"C:\\work\\b.txt"},
        {L"C:\\work", L"D:\\other\\c.txt", L"D:\\other\\c.txt"},
        {L"C:\\work", L"\\\\server\\share\\d.txt", L"\\\\server\\share\\d.txt"},
        // Forward slashes are separators as well.
        {L"C:\\work", L"sub/a.txt", L"C:\\work\\sub\\a.txt"},
        {L"C:\\work", L"D:/x/../c.txt", L"D:\\c.txt"},
        {L"C:\\work", L"//server/share/d.txt", L"\\\\server\\share\\d.txt"},
        // The long and the device namespace name the same files.
        {L"C:\\work", L"\\\\?\\D:\\x\\a.txt", L"D:\\x\\a.txt"},
        {L"C:\\work", L"\\\\?\\d:\\x\\a.txt", L"d:\\x\\a.txt"},
        // Unless the plain form names another file: "\\?\" reaches names
        // that the plain form loses (a trailing dot or blank, "..").
        {L"C:\\work", L"\\\\?\\d:\\x\\..\\a.txt", L"\\\\?\\d:\\x\\..\\a.txt"},
        {L"C:\\work", L"\\\\?\\D:\\x\\t.txt.", L"\\\\?\\D:\\x\\t.txt."},
        {L"C:\\work", L"\\\\?\\D:\\x\\t.txt ", L"\\\\?\\D:\\x\\t.txt "},
        {L"C:\\work", L"\\\\?\\UNC\\server\\share\\e.", L"\\\\?\\UNC\\server\\share\\e."},
        {L"C:\\work", L"\\\\.\\D:\\x\\.\\a.txt", L"D:\\x\\a.txt"},
        {L"C:\\work", L"//?/D:/x/a.txt", L"D:\\x\\a.txt"},
        {L"C:\\work", L"\\\\?\\UNC\\server\\share\\d.txt", L"\\\\server\\share\\d.txt"},
        {L"C:\\work", L"\\\\.\\unc\\server\\share\\d.txt", L"\\\\server\\share\\d.txt"},
        // A device keeps the name it was given.
        {L"C:\\work", L"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
        {L"C:\\work", L"\\\\?\\Volume{1}\\a.txt", L"\\\\?\\Volume{1}\\a.txt"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(std::wstring(c.Result),
                  qb::ToWide(qb::MakeAbsolutePath(T(c.Directory), T(c.Path))))
            << qb::WideToAnsiString(T(c.Path));
}

TEST(MakeAbsolutePath, LongPathsAreRefused) {
    const std::wstring root = L"C:\\";
    // 259 units pass, 260 are too long.
    std::wstring path259 = root + std::wstring(259 - root.size(), L'a');
    std::wstring path260 = path259 + L"b";
    EXPECT_EQ("", FailureOf(L"C:\\work", path259));
    EXPECT_EQ("Path too long", FailureOf(L"C:\\work", path260));
    // A relative path: neither the directory nor the joined result may reach
    // 260 units, and the user is told so rather than which call failed.
    EXPECT_EQ("Path too long", FailureOf(L"C:\\" + std::wstring(300, L'd'), L"a.txt"));
    EXPECT_EQ("Path too long",
              FailureOf(L"C:\\" + std::wstring(200, L'd'), std::wstring(100, L'f')));
    // 3 + 200 + 1 + 55 = 259 units still join.
    EXPECT_EQ("", FailureOf(L"C:\\" + std::wstring(200, L'd'), std::wstring(55, L'f')));
    // The limit counts the plain form: "\\?\" adds 4 units that go.
    EXPECT_EQ("", FailureOf(L"C:\\work", L"\\\\?\\" + path259));
    EXPECT_EQ("Path too long", FailureOf(L"C:\\work", L"\\\\?\\" + path260));
}

// The long form replaces 8.3 names as far as the path exists, and keeps the
// letter case given where the names agree.
TEST(CanonicalPath, ShortNamesBecomeLongOnesAsFarAsThePathExists) {
    testsupport::CTempFolder temp;
    ASSERT_TRUE(CreateDirectoryW(temp.PathOf(L"A Long Folder Name").c_str(), nullptr));
    const std::wstring file = temp.Write(L"A Long Folder Name\\The Document.txt", "x\n");
    wchar_t buffer[MAX_PATH];
    ASSERT_GT(GetShortPathNameW(file.c_str(), buffer, MAX_PATH), 0u);
    const std::wstring shortFile = buffer;
    ASSERT_NE(file, shortFile);
    const std::wstring shortFolder = shortFile.substr(0, shortFile.find_last_of(L'\\'));
    std::wstring upper = file;
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    std::wstring lowerDrive = file;
    lowerDrive[0] = towlower(lowerDrive[0]);
    struct SCase {
        std::wstring Given, Canonical;
    } cases[] = {
        {shortFile, file},
        {L"\\\\?\\" + shortFile, file},
        {shortFolder + L"\\..\\" + shortFolder.substr(shortFolder.find_last_of(L'\\') + 1) +
             L"\\The Document.txt",
         file},
        // Not written yet: the folder is expanded, the name kept.
        {shortFolder + L"\\New File.txt", temp.PathOf(L"A Long Folder Name\\New File.txt")},
        {upper, upper},
        {lowerDrive, file},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.Canonical, qb::ToWide(qb::CanonicalPath(T(L"C:\\"), T(c.Given))))
            << testsupport::Narrow(c.Given);
    // Relative to the directory given.
    EXPECT_EQ(file, qb::ToWide(qb::CanonicalPath(T(shortFolder), T(L"The Document.txt"))));
}

// Every spelling of a file has its identity; another file, a folder and a
// missing file do not, and an invalid identity is the same file as nothing.
TEST(FileIdentity, SpellingsOfOneFileAgreeAndNothingElseDoes) {
    testsupport::CTempFolder temp;
    ASSERT_TRUE(CreateDirectoryW(temp.PathOf(L"A Long Folder Name").c_str(), nullptr));
    const std::wstring file = temp.Write(L"A Long Folder Name\\The Document.txt", "x\n");
    const std::wstring other = temp.Write(L"other.txt", "x\n");
    const std::wstring linked = temp.PathOf(L"hard link.txt");
    ASSERT_TRUE(CreateHardLinkW(linked.c_str(), file.c_str(), nullptr));
    wchar_t shortFile[MAX_PATH];
    ASSERT_GT(GetShortPathNameW(file.c_str(), shortFile, MAX_PATH), 0u);
    std::wstring upper = file;
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));

    const CFileIdentity identity = CFileIdentity::Of(T(file));
    ASSERT_TRUE(identity.IsValid());
    for (const std::wstring& same :
         {L"\\\\?\\" + file, std::wstring(shortFile), linked,
          temp.PathOf(L"A Long Folder Name\\..\\A Long Folder Name\\The Document.txt")})
        EXPECT_TRUE(identity.SameFile(CFileIdentity::Of(T(same)))) << testsupport::Narrow(same);
    for (const std::wstring& different :
         {other, temp.PathOf(L"A Long Folder Name"), temp.PathOf(L"missing.txt")})
        EXPECT_FALSE(identity.SameFile(CFileIdentity::Of(T(different))))
            << testsupport::Narrow(different);
    const CFileIdentity missing = CFileIdentity::Of(T(temp.PathOf(L"missing.txt")));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.SameFile(missing));
    // A pipe is never opened to be examined (that would take an instance).
    EXPECT_FALSE(CFileIdentity::Of(T(L"\\\\.\\pipe\\quillbox-test")).IsValid());
    // Another letter case is a spelling of the file on Windows only: under
    // Wine (a folder that tells case apart) it is a name of no file.
    EXPECT_FALSE(CFileIdentity::Of(T(upper)).IsValid());
    Codex::CFaultyFileApi windows;
    windows.SetCaseApart(Codex::CFaultyFileApi::ECase::Alike);
    Codex::CFileApiOverride use(windows);
    EXPECT_TRUE(identity.SameFile(CFileIdentity::Of(T(upper))));
}

// A name whose exact spelling is not in its folder, which only a file whose
// name differs in letter case answers to (Wine opens that one): on a folder
// that tells letter case apart that name's file is missing for every look
// at it (identity, stamp, the file-changed dialog, the load's stored name),
// and the file that answers is never taken for it. The command line's
// search hands the name on as given: opening it decides which file answers
// (a document's path is always a spelling on disk). On Windows both names
// are one file, found under the folder's spelling.
TEST(LookAlikeNames, ANameOnlyALookAlikeAnswersToNamesNoFile) {
    testsupport::CTempFolder temp;
    const std::wstring lower = temp.Write(L"a.txt", "lower\n"), upper = temp.PathOf(L"A.txt");
    ASSERT_EQ(testsupport::ReadBytes(upper), "lower\n") << "A.txt does not open a.txt here";
    const CFileIdentity lowerIdentity = CFileIdentity::Of(T(lower));
    const struct {
        const char* name;
        Codex::CFaultyFileApi::ECase folder;
        bool found;
    } cases[] = {
        {"a folder that tells case apart (Wine)", Codex::CFaultyFileApi::ECase::System, false},
        {"Windows", Codex::CFaultyFileApi::ECase::Alike, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Codex::CFaultyFileApi api;
        api.SetCaseApart(c.folder);
        Codex::CFileApiOverride use(api);
        const CFileIdentity identity = CFileIdentity::Of(T(upper));
        EXPECT_EQ(identity.IsValid(), c.found);
        EXPECT_EQ(identity.SameFile(lowerIdentity), c.found);
        EXPECT_EQ(CFileStamp::Read(upper.c_str()).IsValid(), c.found);
        EXPECT_EQ(IsExistingFile(T(upper)), c.found);
        std::wstring stored;
        try {
            stored = qb::ToWide(GetStoredFileName(T(upper)));
        } catch (const fw::Exception&) {
        }
        EXPECT_EQ(stored, c.found ? lower : L"");
        const tlib::TArray<tlib::TString> matches = qb::FindMatchingFiles(T(upper), "test");
        ASSERT_EQ(matches._GetCount(), 1);
        EXPECT_EQ(qb::ToWide(matches[0]), c.found ? lower : upper);
        // a.txt itself is found either way, and a pattern finds it too.
        EXPECT_TRUE(CFileIdentity::Of(T(lower)).SameFile(lowerIdentity));
        EXPECT_EQ(qb::FindMatchingFiles(T(temp.PathOf(L"A*.txt")), "test")._GetCount(), 1);
    }
}

// A starter hands its command line over with every path made absolute for
// it, each argument quoted so that the receiver splits it back unchanged.
TEST(CommandLinePaths, AStarterMakesItsPathsAbsoluteForTheReceiver) {
    testsupport::CTempFolder folder;
    wchar_t previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
    const std::wstring here = folder.Path();
    const std::wstring drive = here.substr(0, 2);
    struct SCase {
        std::wstring Given, Handed;
    } cases[] = {
        {L"a.txt", here + L"\\a.txt"},
        {L"sub dir\\b c.txt", here + L"\\sub dir\\b c.txt"},
        {L"..\\up.txt", here.substr(0, here.find_last_of(L'\\')) + L"\\up.txt"},
        {drive + L"drive relative.txt", here + L"\\drive relative.txt"},
        {L"\\rooted\\r.txt", drive + L"\\rooted\\r.txt"},
        {L"*.txt", here + L"\\*.txt"},
        // A folder: the backslash before the closing quote is doubled.
        {L"sub\\", here + L"\\sub\\"},
        {L"\\\\?\\" + here + L"\\t.txt.", L"\\\\?\\" + here + L"\\t.txt."},
        {L"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(c.Given));
        std::wstring quoted = c.Given;
        if (!quoted.empty() && quoted.back() == L'\\')
            quoted += L'\\';
        const tlib::TString line =
            qb::WithAbsolutePaths(T(L"\"C:\\Program Files\\Quillbox.exe\" \"" + quoted + L"\" x"));
        tlib::TArray<tlib::TString> arguments;
        ASSERT_FALSE(qb::SplitCommandLine(line, arguments));
        ASSERT_EQ(3, arguments._GetCount());
        EXPECT_EQ(L"C:\\Program Files\\Quillbox.exe", qb::ToWide(arguments[0]));
        EXPECT_EQ(c.Handed, qb::ToWide(arguments[1]));
        EXPECT_EQ(here + L"\\x", qb::ToWide(arguments[2]));
    }
    SetCurrentDirectoryW(previous);
}

TEST(FindMatchingFiles, PatternsGiveFullPathsAndMissingFilesNothing) {
    testsupport::CTempFolder folder;
    folder.Write(L"a.txt", "a\n");
    folder.Write(L"b.txt", "b\n");
    folder.Write(L"c.log", "c\n");
    tlib::TArray<tlib::TString> matches = qb::FindMatchingFiles(T(folder.PathOf(L"*.txt")), "Test");
    ASSERT_EQ(2, matches._GetCount());
    std::wstring first = qb::ToWide(matches[0]), second = qb::ToWide(matches[1]);
    EXPECT_TRUE((first == folder.PathOf(L"a.txt") && second == folder.PathOf(L"b.txt")) ||
                (first == folder.PathOf(L"b.txt") && second == folder.PathOf(L"a.txt")));
    EXPECT_EQ(0, qb::FindMatchingFiles(T(folder.PathOf(L"none.txt")), "Test")._GetCount());
}

// A path with forward slashes finds the file it names, not one of the same
// name in the folder the program started in.
TEST(FindMatchingFiles, ForwardSlashesReachTheNamedFolder) {
    testsupport::CTempFolder folder;
    folder.Write(L"a.txt", "top\n");
    ASSERT_TRUE(CreateDirectoryW(folder.PathOf(L"sub").c_str(), nullptr));
    folder.Write(L"sub\\a.txt", "sub\n");
    tlib::TArray<tlib::TString> matches =
        qb::FindMatchingFiles(qb::MakeAbsolutePath(T(folder.Path()), T(L"sub/a.txt")), "Test");
    ASSERT_EQ(1, matches._GetCount());
    EXPECT_EQ(folder.PathOf(L"sub\\a.txt"), qb::ToWide(matches[0]));
}

// The command line's road for names outside the Basic Multilingual Plane:
// split, made absolute and found, every unit kept (a surrogate pair is two
// units, not one character).
TEST(CommandLinePaths, NamesOutsideTheBmpKeepEveryUnit) {
    const std::wstring smile = L"\U0001F642";
    testsupport::CTempFolder folder;
    ASSERT_TRUE(CreateDirectoryW(folder.PathOf(L"d" + smile).c_str(), nullptr));
    const std::wstring names[] = {
        smile + L".txt",
        L"a" + smile + L"b.txt",
        L"name" + smile + L".txt",
        L"d" + smile + L"\\" + smile + smile + L".txt",
    };
    for (const std::wstring& name : names) {
        SCOPED_TRACE(testsupport::Narrow(name));
        const std::wstring full = folder.Write(name, "x\n");
        tlib::TArray<tlib::TString> arguments;
        ASSERT_FALSE(qb::SplitCommandLine(T(L"Quillbox.exe \"" + name + L"\" more"), arguments));
        ASSERT_EQ(3, arguments._GetCount());
        EXPECT_EQ(name, qb::ToWide(arguments[1]));
        const tlib::TString absolute = qb::MakeAbsolutePath(T(folder.Path()), arguments[1]);
        EXPECT_EQ(full, qb::ToWide(absolute));
        tlib::TArray<tlib::TString> matches = qb::FindMatchingFiles(absolute, "Test");
        ASSERT_EQ(1, matches._GetCount());
        EXPECT_EQ(full, qb::ToWide(matches[0]));
    }
    // A pattern whose folder holds a pair finds the file under that folder.
    tlib::TArray<tlib::TString> matches =
        qb::FindMatchingFiles(T(folder.PathOf(L"d" + smile + L"\\*.txt")), "Test");
    ASSERT_EQ(1, matches._GetCount());
    EXPECT_EQ(folder.PathOf(names[3]), qb::ToWide(matches[0]));
    // A hand-off may carry any units: a directory ending in a lone surrogate
    // is measured in units and joined, not refused as malformed text.
    EXPECT_EQ(std::wstring(L"C:\\d\xD800\\a.txt"),
              qb::ToWide(qb::MakeAbsolutePath(T(L"C:\\d\xD800"), T(L"a.txt"))));
}

namespace {
// The real calls, with one of them made to fail.
class CFailingCalls : public qb::CSecurityCalls {
public:
    explicit CFailingCalls(int failing) : failing(failing) {}
    bool IsVistaOrLater(bool& result) override {
        return failing != 0 && CSecurityCalls::IsVistaOrLater(result);
    }
    bool OpenProcessToken(HANDLE& token) override {
        return failing != 1 && CSecurityCalls::OpenProcessToken(token);
    }
    bool IsTokenElevated(HANDLE, bool& elevated) override {
        elevated = false; // under Wine the token is elevated: say it is not
        return failing != 2;
    }
    bool ReadSecurityDescriptor(const std::wstring& path, PSECURITY_DESCRIPTOR& d) override {
        return failing != 3 && CSecurityCalls::ReadSecurityDescriptor(path, d);
    }
    bool DuplicateToken(HANDLE token, HANDLE& duplicate) override {
        return failing != 4 && CSecurityCalls::DuplicateToken(token, duplicate);
    }
    bool AccessCheck(PSECURITY_DESCRIPTOR d, HANDLE token, bool& granted) override {
        if (failing == 5)
            return false;
        if (failing == 6)
            throw std::bad_alloc();
        // A protected answer, so a failure is told apart from "writable".
        granted = false;
        return CSecurityCalls::AccessCheck(d, token, granted) && (granted = false, true);
    }

private:
    int failing;
};

void SetNotElevated(bool on) {
    _putenv(on ? "QB_TEST_NOT_ELEVATED=1" : "QB_TEST_NOT_ELEVATED=");
}
} // namespace

TEST(ElevationCheck, AnyFailingCallMeansNoElevation) {
    testsupport::CTempFolder folder;
    std::wstring file = folder.Write(L"a.txt", "a\n");
    CFailingCalls none(-1);
    ASSERT_TRUE(qb::NeedsElevationCheck(file, none)) << "the check without failures";
    for (int failing = 0; failing <= 6; ++failing) {
        CFailingCalls calls(failing);
        EXPECT_FALSE(qb::NeedsElevationCheck(file, calls)) << "call " << failing << " failing";
    }
}

TEST(ElevationCheck, WritableProtectedAndMissingFiles) {
    testsupport::CTempFolder folder;
    std::wstring writable = folder.Write(L"w.txt", "w\n");
    std::wstring readOnly = folder.Write(L"r.txt", "r\n");
    // Under Wine the read-only attribute clears the Unix write bits, and the
    // access check follows them.
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    SetNotElevated(true);
    qb::CSecurityCalls calls;
    EXPECT_FALSE(qb::NeedsElevationCheck(writable, calls));
    EXPECT_TRUE(qb::NeedsElevationCheck(readOnly, calls));
    EXPECT_FALSE(qb::NeedsElevationCheck(folder.PathOf(L"missing.txt"), calls));
    // Without the seam Wine's elevated token needs nothing.
    SetNotElevated(false);
    EXPECT_FALSE(qb::NeedsElevationCheck(readOnly, calls));
}

TEST(TemporaryFiles, NamesCountWithinASecondAndSkipTakenNames) {
    testsupport::CTempFolder folder;
    int64_t now = 1000;
    qb::CTemporaryFiles files([&] { return now; });
    // A file of the other build already has the first name: kept, untouched.
    folder.Write(L"1000-0.tmp", "keep me");
    tlib::TString path;
    std::unique_ptr<Codex::IFileSink> first(files.Create(T(folder.PathOf()), T(L"tmp"), path));
    EXPECT_EQ(folder.PathOf(L"1000-1.tmp"), qb::ToWide(path));
    first->Close();
    EXPECT_EQ("keep me", testsupport::ReadBytes(folder.PathOf(L"1000-0.tmp")));

    std::unique_ptr<Codex::IFileSink> second(files.Create(T(folder.PathOf()), T(L"tmp"), path));
    EXPECT_EQ(folder.PathOf(L"1000-2.tmp"), qb::ToWide(path));
    second->Close();

    now = 1001;
    std::unique_ptr<Codex::IFileSink> third(files.Create(T(folder.PathOf()), T(L"txt"), path));
    EXPECT_EQ(folder.PathOf(L"1001-0.txt"), qb::ToWide(path));
    third->Close();

    // A folder that does not exist: a clear failure, no endless retry.
    EXPECT_THROW(files.Create(T(folder.PathOf(L"nothere\\")), T(L"tmp"), path), fw::Exception);
}
