// Save and Save As: the read-only question, the "already open" refusal, a
// failed save counting as not saved, and a Save As giving the document the
// chosen path only from a save that wrote it.
#include "app/textfile/SaveCommands.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "base/CFaultyFileApi.h"
#include "base/tests/TestSupport.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The document's path changes only when SaveFileAs writes the claimed
// path; the log shows what the command asked for, with the document's path
// at the time of each write.
class CFakeWindow : public ISaveCommandWindow {
public:
    tlib::TString path;
    tlib::TString claimed;
    bool saveSucceeds = true;
    bool saveThrows = false;
    bool yes = false;
    std::vector<tlib::TString> choices; // the dialog's answers, in order
    std::vector<tlib::TString> openElsewhere;
    std::vector<std::string> log;

    bool HasPath() override { return !path.IsEmpty(); }
    tlib::TString GetPath() override { return path; }
    bool SaveFile() override { return Write(path); }
    bool AskSaveElsewhere(const std::string& text) override {
        log.push_back("ask " + text);
        return yes;
    }
    void Warn(const std::string& text) override { log.push_back("warn " + text); }
    bool ChoosePath(tlib::TString& p) override {
        log.push_back("dialog at " + Narrow(p));
        if (choices.empty())
            return false;
        p = choices.front();
        choices.erase(choices.begin());
        return true;
    }
    bool ClaimPath(const tlib::TString& p) override {
        for (const tlib::TString& other : openElsewhere)
            if (other == p)
                return true;
        log.push_back("claim " + Narrow(p));
        claimed = p;
        return false;
    }
    void ReleasePath() override {
        log.push_back("release");
        claimed = tlib::TString();
    }
    bool SaveFileAs() override {
        if (!Write(claimed))
            return false;
        path = claimed;
        return true;
    }
    void AddRecentDocument(const tlib::TString& p) override {
        log.push_back("recent " + Narrow(p));
    }

private:
    static std::string Narrow(const tlib::TString& p) { return basetest::Narrow(basetest::W(p)); }
    bool Write(const tlib::TString& target) {
        log.push_back("save " + Narrow(target) + (target == path ? "" : " from " + Narrow(path)));
        if (saveThrows)
            throw fw::Exception("Document already saving");
        return saveSucceeds;
    }
};

const char kReadOnly[] = "ask This file is read-only and cannot be saved.\r\nWould you like to "
                         "save the document in a new file?";

} // namespace

TEST(SaveCommand, Table) {
    basetest::TempFolder temp;
    std::wstring plain = temp.PathOf(L"plain.txt"), locked = temp.PathOf(L"locked.txt");
    ASSERT_TRUE(basetest::WriteBytes(plain, "x"));
    ASSERT_TRUE(basetest::WriteBytes(locked, "x"));
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string p = basetest::Narrow(plain), l = basetest::Narrow(locked);
    std::string missing = basetest::Narrow(temp.PathOf(L"new.txt"));
    std::string other = basetest::Narrow(temp.PathOf(L"other.txt"));
    // A name whose own file is gone, which only the read-only file answers
    // to (a case-sensitive folder under Wine): nothing to ask about.
    const std::wstring lookAlike = temp.PathOf(L"LOCKED.TXT");
    const struct {
        const char* name;
        std::wstring path;
        bool yes, saveSucceeds;
        bool saved;
        std::vector<std::string> log;
        std::string pathAfter;
    } rows[] = {
        {"plain file", plain, false, true, true, {"save " + p}, p},
        {"failed save", plain, false, false, false, {"save " + p}, p},
        {"missing file", temp.PathOf(L"new.txt"), false, true, true, {"save " + missing}, missing},
        {"read-only, No", locked, false, true, false, {kReadOnly}, l},
        {"read-only look-alike",
         lookAlike,
         false,
         true,
         true,
         {"save " + basetest::Narrow(lookAlike)},
         basetest::Narrow(lookAlike)},
        {"read-only, Yes",
         locked,
         true,
         true,
         true,
         {kReadOnly, "dialog at " + l, "claim " + other, "save " + other + " from " + l,
          "recent " + other, "release"},
         other},
        {"read-only, Yes, failed",
         locked,
         true,
         false,
         false,
         {kReadOnly, "dialog at " + l, "claim " + other, "save " + other + " from " + l, "release"},
         l},
        {"no path",
         L"",
         false,
         true,
         true,
         {"dialog at ", "claim " + other, "save " + other + " from ", "recent " + other, "release"},
         other},
        {"no path, failed",
         L"",
         false,
         false,
         false,
         {"dialog at ", "claim " + other, "save " + other + " from ", "release"},
         ""},
    };
    for (const auto& r : rows) {
        CFakeWindow window;
        window.path = basetest::T(r.path);
        window.yes = r.yes;
        window.saveSucceeds = r.saveSucceeds;
        window.choices = {basetest::T(temp.PathOf(L"other.txt"))};
        EXPECT_EQ(SaveCommand(window), r.saved) << r.name;
        EXPECT_EQ(window.log, r.log) << r.name;
        EXPECT_EQ(basetest::Narrow(basetest::W(window.path)), r.pathAfter) << r.name;
    }
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SaveCommand, AttributesThatCannotBeReadFail) {
    Codex::CFaultyFileApi api;
    api.Fail(Codex::EFileCall::GetAttributes, ERROR_ACCESS_DENIED);
    CFakeWindow window;
    window.path = basetest::S(L"C:\\somewhere.txt");
    try {
        SaveCommand(window, &api);
        ADD_FAILURE();
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "GetFileAttributes() failed");
    }
    EXPECT_TRUE(window.log.empty());
}

// A pipe or a device has no attributes to read under Wine: Save goes on to
// the save, which refuses it naming the path, instead of failing with the
// name of a system call.
TEST(SaveCommand, NonFilesGoToTheSaveWhichRefusesThem) {
    basetest::TempFolder temp;
    tftest::CNonFiles nonFiles(temp.PathOf());
    for (const auto& e : nonFiles.entries) {
        CFakeWindow window;
        window.path = basetest::T(e.path);
        window.saveSucceeds = false;
        try {
            EXPECT_FALSE(SaveCommand(window)) << e.name;
        } catch (const fw::Exception& failure) {
            ADD_FAILURE() << e.name << ": " << failure.Message();
        }
        EXPECT_EQ(window.log, std::vector<std::string>{"save " + basetest::Narrow(e.path)})
            << e.name;
    }
}

// Every way a Save As ends: the document takes the chosen path only from a
// save that wrote it; the path a save wrote under is the claimed one, while
// the document still has its former path; the claim ends on every way out,
// a throw included; only a written file becomes a recent document.
TEST(SaveAsCommand, TheDocumentTakesTheNameOnlyOfAWrittenFile) {
    const std::string refused =
        "warn A document with this path is already open. Please select another path.";
    const struct {
        const char* name;
        std::vector<const wchar_t*> choices;
        bool saveSucceeds, saveThrows;
        bool saved;
        std::vector<std::string> log;
        const wchar_t* pathAfter;
    } rows[] = {
        {"dialog cancelled", {}, true, false, false, {"dialog at C:\\a.txt"}, L"C:\\a.txt"},
        {"open elsewhere, then cancelled",
         {L"C:\\b.txt"},
         true,
         false,
         false,
         {"dialog at C:\\a.txt", refused, "dialog at C:\\b.txt"},
         L"C:\\a.txt"},
        {"open elsewhere, then failed",
         {L"C:\\b.txt", L"C:\\c.txt"},
         false,
         false,
         false,
         {"dialog at C:\\a.txt", refused, "dialog at C:\\b.txt", "claim C:\\c.txt",
          "save C:\\c.txt from C:\\a.txt", "release"},
         L"C:\\a.txt"},
        {"failed",
         {L"C:\\c.txt"},
         false,
         false,
         false,
         {"dialog at C:\\a.txt", "claim C:\\c.txt", "save C:\\c.txt from C:\\a.txt", "release"},
         L"C:\\a.txt"},
        {"thrown",
         {L"C:\\c.txt"},
         true,
         true,
         false,
         {"dialog at C:\\a.txt", "claim C:\\c.txt", "save C:\\c.txt from C:\\a.txt", "release"},
         L"C:\\a.txt"},
        {"saved",
         {L"C:\\c.txt"},
         true,
         false,
         true,
         {"dialog at C:\\a.txt", "claim C:\\c.txt", "save C:\\c.txt from C:\\a.txt",
          "recent C:\\c.txt", "release"},
         L"C:\\c.txt"},
    };
    for (const auto& r : rows) {
        CFakeWindow window;
        window.path = basetest::S(L"C:\\a.txt");
        window.openElsewhere = {basetest::S(L"C:\\b.txt")};
        for (const wchar_t* choice : r.choices)
            window.choices.push_back(basetest::S(choice));
        window.saveSucceeds = r.saveSucceeds;
        window.saveThrows = r.saveThrows;
        if (r.saveThrows) {
            EXPECT_THROW(SaveAsCommand(window), fw::Exception) << r.name;
        } else {
            EXPECT_EQ(r.saved, SaveAsCommand(window)) << r.name;
        }
        EXPECT_EQ(r.log, window.log) << r.name;
        EXPECT_TRUE(window.path == basetest::S(r.pathAfter)) << r.name;
        EXPECT_TRUE(window.claimed.IsEmpty()) << r.name;
    }
}
