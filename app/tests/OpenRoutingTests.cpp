// Which files open here and which go to the administrator build, with a fake
// site: every road (start-up, hand-off, drop, recent) ends in these two
// functions.
#include "app/OpenRouting.h"

#include "app/AppStrings.h"
#include "framework/Exception.h"
#include "tests/support/TStringText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::T;

// Fake IOpenSite that records every call. Each set holds wide paths that pick the behaviour for
// that path, so a case names files instead of making real ones.
class CFakeSite : public qb::IOpenSite {
public:
    // Files named here need elevation; "fail" ones fail to open; "cancel"
    // ones are cancelled; "throw" ones raise; patterns map to their matches.
    std::set<std::wstring> Protected, Failing, Cancelling, Throwing, ElevationThrows;
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> Patterns;
    // false makes the relaunch report that nothing started, as when the user declines; the paths
    // are still recorded.
    bool RelaunchStarts = true;
    bool RelaunchThrows = false;

    std::vector<std::wstring> Opened, Relaunched, Warnings, Shown;

    // ElevationThrows is checked first, so a path in both sets raises.
    bool NeedsElevation(const tlib::TString& path) override {
        if (ElevationThrows.count(qb::ToWide(path)))
            throw fw::Exception("elevation check failed");
        return Protected.count(qb::ToWide(path)) > 0;
    }
    // Records all paths of one call in order; RelaunchThrows raises before anything is recorded.
    bool RelaunchElevated(const tlib::TArray<tlib::TString>& paths) override {
        if (RelaunchThrows)
            throw fw::Exception("relaunch failed");
        for (int32_t i = 0; i < paths._GetCount(); ++i)
            Relaunched.push_back(qb::ToWide(paths[i]));
        return RelaunchStarts;
    }
    // Returns true for a failure. Returns false with cancelled set for a cancel, and false alone
    // for an opened file, which is the only case added to Opened. Throwing is checked before
    // Failing and Cancelling.
    bool OpenDocument(const tlib::TString& path, bool& cancelled) override {
        std::wstring p = qb::ToWide(path);
        cancelled = false;
        if (Throwing.count(p))
            throw fw::Exception("broken");
        if (Failing.count(p))
            return true;
        if (Cancelling.count(p)) {
            cancelled = true;
            return false;
        }
        Opened.push_back(p);
        return false;
    }
    // Returns the matches listed for the exact path and an empty array for any other path, which
    // is the "not found" case.
    tlib::TArray<tlib::TString> FindFiles(const tlib::TString& path) override {
        tlib::TArray<tlib::TString> result;
        for (auto& pattern : Patterns)
            if (pattern.first == qb::ToWide(path))
                for (auto& match : pattern.second)
                    result.Add(T(match));
        return result;
    }
    // A second character ':' counts as absolute: "C:\\one.txt" is returned unchanged, while
    // "D:\\x" with "two.txt" gives "D:\\x\\two.txt".
    tlib::TString MakeAbsolute(const tlib::TString& directory, const tlib::TString& path) override {
        std::wstring p = qb::ToWide(path);
        if (p.size() > 1 && p[1] == L':')
            return path;
        return T(qb::ToWide(directory) + L"\\" + p);
    }
    void Warn(const std::string& text) override {
        Warnings.push_back(qb::ToWide(qb::AnsiToTString(text)));
    }
    // Rethrows the exception being handled, so it must be called from inside a catch block; only
    // fw::Exception messages are recorded.
    void ShowCurrentException() override {
        try {
            throw;
        } catch (fw::Exception& e) {
            Shown.push_back(qb::ToWide(qb::AnsiToTString(e.Message())));
        }
    }
};

tlib::TArray<tlib::TString> Args(std::initializer_list<const wchar_t*> list) {
    tlib::TArray<tlib::TString> a;
    for (const wchar_t* s : list)
        a.Add(T(s));
    return a;
}

} // namespace

TEST(OpenRouting, FilesRoutedHereAndToTheAdministratorBuild) {
    struct SCase {
        const char* Name;
        std::vector<std::wstring> Files, Protected, Failing, Cancelling;
        bool RelaunchStarts;
        qb::EOpenResult Result;
        std::vector<std::wstring> Opened, Relaunched;
    } cases[] = {
        {"nothing", {}, {}, {}, {}, true, qb::NothingOpened, {}, {}},
        {"one writable", {L"w"}, {}, {}, {}, true, qb::DocumentOpened, {L"w"}, {}},
        {"one protected", {L"r"}, {L"r"}, {}, {}, true, qb::AdminStarted, {}, {L"r"}},
        // Mixed: the writable one opens here, the other goes over, the loop runs.
        {"mixed", {L"w", L"r"}, {L"r"}, {}, {}, true, qb::DocumentOpened, {L"w"}, {L"r"}},
        {"two protected in one start",
         {L"r1", L"w", L"r2"},
         {L"r1", L"r2"},
         {},
         {},
         true,
         qb::DocumentOpened,
         {L"w"},
         {L"r1", L"r2"}},
        // Declined or failed relaunch: they open here after the others.
        {"relaunch declined",
         {L"r", L"w"},
         {L"r"},
         {},
         {},
         false,
         qb::DocumentOpened,
         {L"w", L"r"},
         {L"r"}},
        {"only failures", {L"f"}, {}, {L"f"}, {}, true, qb::NothingOpened, {}, {}},
        {"cancelled counts as not opened", {L"c"}, {}, {}, {L"c"}, true, qb::NothingOpened, {}, {}},
        {"one fails, one opens",
         {L"f", L"w"},
         {},
         {L"f"},
         {},
         true,
         qb::DocumentOpened,
         {L"w"},
         {}},
    };
    // A fresh site per case, so the records of one case never reach the next.
    for (const SCase& c : cases) {
        CFakeSite site;
        site.Protected.insert(c.Protected.begin(), c.Protected.end());
        site.Failing.insert(c.Failing.begin(), c.Failing.end());
        site.Cancelling.insert(c.Cancelling.begin(), c.Cancelling.end());
        site.RelaunchStarts = c.RelaunchStarts;
        tlib::TArray<tlib::TString> files;
        for (auto& f : c.Files)
            files.Add(T(f));
        // The case name is added to each failure message to show which row failed.
        EXPECT_EQ(c.Result, qb::OpenFiles(site, files)) << c.Name;
        EXPECT_EQ(c.Opened, site.Opened) << c.Name;
        EXPECT_EQ(c.Relaunched, site.Relaunched) << c.Name;
    }
}

TEST(OpenRouting, OneBrokenFileDoesNotStopTheOthers) {
    CFakeSite site;
    site.Throwing = {L"bad"};
    site.ElevationThrows = {L"odd"};
    // "bad" raises in OpenDocument and "odd" raises in NeedsElevation. Both are shown and the loop
    // goes on, and "odd" still opens here, so a failed check is taken as no elevation.
    qb::EOpenResult result = qb::OpenFiles(site, Args({L"a", L"bad", L"odd", L"b"}));
    EXPECT_EQ(qb::DocumentOpened, result);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"odd", L"b"}), site.Opened);
    EXPECT_EQ((std::vector<std::wstring>{L"broken", L"elevation check failed"}), site.Shown);

    CFakeSite relaunchBroken;
    relaunchBroken.Protected = {L"r"};
    relaunchBroken.RelaunchThrows = true;
    // A relaunch that raises leaves "r" to open here, so the result is DocumentOpened.
    EXPECT_EQ(qb::DocumentOpened, qb::OpenFiles(relaunchBroken, Args({L"r"})));
    EXPECT_EQ(std::vector<std::wstring>{L"r"}, relaunchBroken.Opened);
}

TEST(OpenRouting, CommandLinesOfBothBuilds) {
    CFakeSite site;
    site.Patterns = {{L"D:\\x\\*.txt", {L"D:\\x\\a.txt", L"D:\\x\\b.txt"}},
                     {L"C:\\one.txt", {L"C:\\one.txt"}},
                     {L"D:\\x\\two.txt", {L"D:\\x\\two.txt"}}};
    // The editor opens its first argument only, a pattern resolved against
    // the directory the starting process reported.
    EXPECT_EQ(
        qb::DocumentOpened,
        qb::OpenCommandLine(site, T(L"D:\\x"), Args({L"q.exe", L"*.txt", L"two.txt"}), false));
    // Only the first argument counts: "*.txt" becomes "D:\\x\\*.txt", which matches a and b, and
    // "two.txt" is never looked up.
    EXPECT_EQ((std::vector<std::wstring>{L"D:\\x\\a.txt", L"D:\\x\\b.txt"}), site.Opened);

    // The administrator build opens every argument.
    CFakeSite admin;
    admin.Patterns = site.Patterns;
    EXPECT_EQ(qb::DocumentOpened,
              qb::OpenCommandLine(admin, T(L"D:\\x"), Args({L"qa.exe", L"C:\\one.txt", L"two.txt"}),
                                  true));
    // The executable's name is skipped in both builds; the absolute path is kept and the relative
    // one resolved against "D:\\x".
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\one.txt", L"D:\\x\\two.txt"}), admin.Opened);

    // No arguments: nothing; a pattern without matches: one warning.
    CFakeSite none;
    // Only the executable's name: NothingOpened and no warning.
    EXPECT_EQ(qb::NothingOpened, qb::OpenCommandLine(none, T(L"D:\\x"), Args({L"q.exe"}), false));
    EXPECT_EQ(qb::NothingOpened,
              qb::OpenCommandLine(none, T(L"D:\\x"), Args({L"q.exe", L"z.txt"}), false));
    // The warning quotes the absolute path, not the argument as typed.
    EXPECT_EQ(std::vector<std::wstring>{L"Unable to find file: 'D:\\x\\z.txt'"}, none.Warnings);

    // Names outside the BMP reach the site whole; only the box's 8-bit text
    // shows each unit of the pair as "?".
    CFakeSite smile;
    // The key is the absolute path that MakeAbsolute yields from the argument.
    smile.Patterns = {{L"D:\\x\\a\U0001F642b.txt", {L"D:\\x\\a\U0001F642b.txt"}}};
    EXPECT_EQ(
        qb::DocumentOpened,
        qb::OpenCommandLine(smile, T(L"D:\\x"), Args({L"q.exe", L"a\U0001F642b.txt"}), false));
    EXPECT_EQ(std::vector<std::wstring>{L"D:\\x\\a\U0001F642b.txt"}, smile.Opened);
    EXPECT_EQ(qb::NothingOpened,
              qb::OpenCommandLine(smile, T(L"D:\\x"), Args({L"q.exe", L"\U0001F642.txt"}), false));
    // Each of the pair's two units becomes one '?' in the warning's 8-bit text.
    EXPECT_EQ(std::vector<std::wstring>{L"Unable to find file: 'D:\\x\\??.txt'"}, smile.Warnings);
}
