// Which spellings on disk answer to a path, part by part: the tests build
// folders whose names differ only in letter case (Wine cannot make such a
// name beside another, so a Unix program copies them into place) and ask
// about one path, Top\Mid\doc.txt, each time.
#include "base/CFaultyFileApi.h"
#include "base/IFileApi.h"
#include "base/PathSpellings.h"
#include "base/WinApi.h"
#include "base/tests/TestSupport.h"

#include <algorithm>

namespace {

using Codex::SPathSpellings;

// The names in a folder, as the folder spells them.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Whether root holds relative (parts separated by "\"), each part spelled
// exactly so in its folder's listing.
bool Holds(const std::wstring& root, const std::wstring& relative) {
    std::wstring folder = root;
    size_t at = 0;
    while (at <= relative.size()) {
        size_t end = relative.find(L'\\', at);
        if (end == std::wstring::npos)
            end = relative.size();
        const std::wstring part = relative.substr(at, end - at);
        const std::vector<std::wstring> names = NamesIn(folder);
        if (std::find(names.begin(), names.end(), part) == names.end())
            return false;
        folder += L"\\" + part;
        at = end + 1;
    }
    return true;
}

// Makes each file (a relative path) under temp\tree, whatever spellings of
// its folders are there already: each is written into a fresh side folder
// of its own and merged into the tree by the Unix cp. False where no Unix
// cp can be started.
bool MakeTree(const basetest::TempFolder& temp, const std::vector<std::wstring>& files) {
    const std::wstring tree = temp.PathOf(L"tree");
    if (!CreateDirectoryW(tree.c_str(), nullptr))
        return false;
    for (const std::wstring& file : files) {
        const std::wstring side = temp.PathOf(L"side");
        const std::wstring path = side + L"\\" + file;
        for (size_t at = side.size(); (at = path.find(L'\\', at)) != std::wstring::npos; ++at)
            CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
        if (!basetest::WriteBytes(path, "x"))
            return false;
        if (!testsupport::RunUnixProgramUntil(
                L"cp", {side, tree}, [&] { return Holds(tree, file); }, L"-rT"))
            return false;
        testsupport::RemoveTree(side);
    }
    return true;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The asked path is tree\Top\Mid\doc.txt. Each row lays out a tree and says
// what answers: whether the exact spelling is there, and which other
// spellings answer (relative to the tree). The look-alike is what the system
// opens when the exact spelling is missing.
TEST(PathSpellings, EveryPartOfThePathCounts) {
    const struct {
        const char* name;
        std::vector<std::wstring> files;
        bool exact;
        std::vector<std::wstring> others;
        std::wstring lookAlike;
    } cases[] = {
        {"exact", {L"Top\\Mid\\doc.txt"}, true, {}, L""},
        {"the name in another case",
         {L"Top\\Mid\\DOC.txt"},
         false,
         {L"Top\\Mid\\DOC.txt"},
         L"Top\\Mid\\DOC.txt"},
        {"its folder in another case",
         {L"Top\\mid\\doc.txt"},
         false,
         {L"Top\\mid\\doc.txt"},
         L"Top\\mid\\doc.txt"},
        {"a folder higher up in another case",
         {L"top\\Mid\\doc.txt"},
         false,
         {L"top\\Mid\\doc.txt"},
         L"top\\Mid\\doc.txt"},
        {"every part in another case",
         {L"TOP\\MID\\DOC.TXT"},
         false,
         {L"TOP\\MID\\DOC.TXT"},
         L"TOP\\MID\\DOC.TXT"},
        {"nothing answers", {L"Top\\Mid\\other.txt"}, false, {}, L""},
        {"a folder in another case without the name", {L"Top\\mid\\other.txt"}, false, {}, L""},
        {"exact beside a look-alike folder",
         {L"Top\\Mid\\doc.txt", L"Top\\mid\\doc.txt"},
         true,
         {L"Top\\mid\\doc.txt"},
         L""},
        {"exact beside a look-alike name higher up",
         {L"Top\\Mid\\doc.txt", L"TOP\\Mid\\doc.txt"},
         true,
         {L"TOP\\Mid\\doc.txt"},
         L""},
        // The system goes into the exact folder, where the name is missing:
        // nothing opens, though another folder holds the name.
        {"the exact folder without the name",
         {L"Top\\Mid\\other.txt", L"Top\\mid\\doc.txt"},
         false,
         {L"Top\\mid\\doc.txt"},
         L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        basetest::TempFolder temp;
        if (!MakeTree(temp, c.files))
            GTEST_SKIP() << "no Unix cp here to lay out names that differ only in letter case";
        const std::wstring tree = temp.PathOf(L"tree") + L"\\";
        const std::wstring asked = tree + L"Top\\Mid\\doc.txt";

        bool known = false;
        EXPECT_EQ(Codex::ExactSpellingOnDisk(asked.c_str(), &known), c.exact);
        EXPECT_TRUE(known);
        const SPathSpellings spellings = Codex::SpellingsOf(asked.c_str());
        EXPECT_TRUE(spellings.known);
        EXPECT_EQ(spellings.exact, c.exact);
        std::vector<std::wstring> others;
        for (const std::wstring& other : c.others)
            others.push_back(tree + other);
        EXPECT_EQ(Sorted(spellings.others), Sorted(others));

        const std::wstring lookAlike = c.lookAlike.empty() ? L"" : tree + c.lookAlike;
        EXPECT_EQ(Codex::IFileApi::System().LookAlikeOf(asked.c_str()), lookAlike);
        const std::vector<std::wstring> all = Codex::IFileApi::System().LookAlikesOf(asked.c_str());
        if (lookAlike.empty()) {
            EXPECT_TRUE(all.empty());
        } else {
            EXPECT_EQ(Sorted(all), Sorted(others));
            EXPECT_EQ(all.front(), lookAlike);
        }
        if (c.exact || !lookAlike.empty()) {
            EXPECT_EQ(Codex::SpellingOnDisk(asked.c_str()), c.exact ? asked : lookAlike);
        }

        // On Windows every spelling is the one file: nothing is another's.
        Codex::CFaultyFileApi windows;
        windows.SetCaseApart(Codex::CFaultyFileApi::ECase::Alike);
        EXPECT_EQ(windows.LookAlikeOf(asked.c_str()), L"");
        EXPECT_TRUE(windows.LookAlikesOf(asked.c_str()).empty());
    }
}

// Two look-alikes, the exact spelling gone: both are named, the one the
// system opens first.
TEST(PathSpellings, EveryLookAlikeIsNamed) {
    basetest::TempFolder temp;
    if (!MakeTree(temp, {L"Top\\mid\\doc.txt", L"Top\\MID\\doc.txt", L"Top\\MID\\Doc.txt"}))
        GTEST_SKIP() << "no Unix cp here to lay out names that differ only in letter case";
    const std::wstring tree = temp.PathOf(L"tree") + L"\\";
    const std::wstring asked = tree + L"Top\\Mid\\doc.txt";
    const std::vector<std::wstring> all = Codex::IFileApi::System().LookAlikesOf(asked.c_str());
    EXPECT_EQ(Sorted(all), Sorted({tree + L"Top\\MID\\Doc.txt", tree + L"Top\\MID\\doc.txt",
                                   tree + L"Top\\mid\\doc.txt"}));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), Codex::IFileApi::System().LookAlikeOf(asked.c_str()));
    EXPECT_EQ(all.front(), Codex::SpellingOnDisk(asked.c_str()));
}

// The same file under the forms a path may take: "/" for "\", a trailing
// dot or space (which the system drops), the "\\?\" form (which keeps
// them), and forms the walk cannot judge.
TEST(PathSpellings, FormsOfAPath) {
    basetest::TempFolder temp;
    if (!MakeTree(temp, {L"Top\\mid\\doc.txt"}))
        GTEST_SKIP() << "no Unix cp here to lay out names that differ only in letter case";
    const std::wstring tree = temp.PathOf(L"tree");
    const std::wstring own = tree + L"\\Top\\mid\\doc.txt", other = tree + L"\\Top\\Mid\\doc.txt";
    std::wstring slashes = tree + L"/Top/mid/doc.txt";
    const struct {
        std::wstring path;
        bool known, exact;
    } forms[] = {
        {own, true, true},
        {slashes, true, true},
        {own + L".", true, true},
        {own + L" ", true, true},
        {tree + L"\\\\Top\\\\mid\\doc.txt", true, true},
        {L"\\\\?\\" + own, true, true},
        // Wine finds doc.txt for this name too: the walk leaves it to the
        // system.
        {L"\\\\?\\" + own + L".", false, true},
        {L"\\\\?\\" + other, true, false},
        {other, true, false},
        {tree + L"\\Top\\mid\\..\\mid\\doc.txt", false, true},
        {tree + L"\\Top\\m*\\doc.txt", false, true},
        {L"doc.txt", false, true},
        {L"C:doc.txt", false, true},
        {L"\\doc.txt", false, true},
        {L"\\\\.\\pipe\\doc.txt", false, true},
        {L"", false, true},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(basetest::Narrow(f.path));
        bool known = !f.known;
        EXPECT_EQ(Codex::ExactSpellingOnDisk(f.path.c_str(), &known), f.exact);
        EXPECT_EQ(known, f.known);
        EXPECT_EQ(Codex::SpellingsOf(f.path.c_str()).known, f.known);
    }
    EXPECT_EQ(Codex::IFileApi::System().LookAlikeOf(other.c_str()), own);
    EXPECT_EQ(Codex::IFileApi::System().LookAlikeOf((L"\\\\?\\" + other).c_str()),
              L"\\\\?\\" + own);
    EXPECT_EQ(Codex::IFileApi::System().LookAlikeOf(slashes.c_str()), L"");
    EXPECT_TRUE(Codex::ExactSpellingOnDisk(nullptr));
}
