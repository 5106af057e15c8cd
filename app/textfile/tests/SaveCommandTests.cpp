// Save and Save As: the read-only question, the "already open" refusal, a
// failed save counting as not saved, and a Save As that did not save giving
// the document its former path back.
#include "app/textfile/SaveCommands.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "base/CFaultyFileApi.h"
#include "base/tests/TestSupport.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CFakeWindow : public ISaveCommandWindow {
public:
    tlib::TString path;
    bool saveSucceeds = true;
    bool saveThrows = false;
    bool yes = false;
    std::vector<tlib::TString> choices; // the dialog's answers, in order
    std::vector<tlib::TString> openElsewhere;
    std::vector<std::string> log;

    bool HasPath() override { return !path.IsEmpty(); }
    tlib::TString GetPath() override { return path; }
    bool SaveFile() override {
        log.push_back("save " + basetest::Narrow(basetest::W(path)));
        if (saveThrows)
            throw fw::Exception("Document already saving");
        return saveSucceeds;
    }
    bool AskSaveElsewhere(const std::string& text) override {
        log.push_back("ask " + text);
        return yes;
    }
    void Warn(const std::string& text) override { log.push_back("warn " + text); }
    bool ChoosePath(tlib::TString& p) override {
        log.push_back("dialog at " + basetest::Narrow(basetest::W(p)));
        if (choices.empty())
            return false;
        p = choices.front();
        choices.erase(choices.begin());
        return true;
    }
    bool SetPath(const tlib::TString& p) override {
        for (const tlib::TString& other : openElsewhere)
            if (other == p)
                return true;
        path = p;
        return false;
    }
    void RestorePath(const tlib::TString& p) override {
        log.push_back("restore " + basetest::Narrow(basetest::W(p)));
        path = p;
    }
    void PathChanged() override { log.push_back("caption"); }
    void AddRecentDocument(const tlib::TString& p) override {
        log.push_back("recent " + basetest::Narrow(basetest::W(p)));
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
         {kReadOnly, "dialog at " + l, "caption", "save " + other, "recent " + other},
         other},
        {"read-only, Yes, failed",
         locked,
         true,
         false,
         false,
         {kReadOnly, "dialog at " + l, "caption", "save " + other, "restore " + l, "caption"},
         l},
        {"no path",
         L"",
         false,
         true,
         true,
         {"dialog at ", "caption", "save " + other, "recent " + other},
         other},
        {"no path, failed",
         L"",
         false,
         false,
         false,
         {"dialog at ", "caption", "save " + other, "restore ", "caption"},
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

TEST(SaveAsCommand, AnOpenPathIsRefusedAndTheDialogShownAgain) {
    CFakeWindow window;
    window.path = basetest::S(L"C:\\a.txt");
    window.openElsewhere = {basetest::S(L"C:\\b.txt")};
    window.choices = {basetest::S(L"C:\\b.txt"), basetest::S(L"C:\\c.txt")};
    window.saveSucceeds = false;
    EXPECT_FALSE(SaveAsCommand(window));
    const std::vector<std::string> log = {
        "dialog at C:\\a.txt",
        "warn A document with this path is already open. Please select another path.",
        "dialog at C:\\b.txt",
        "caption",
        "save C:\\c.txt",
        "restore C:\\a.txt",
        "caption"};
    EXPECT_EQ(window.log, log);
    // The failed save gives the former path back; the chosen one is no
    // recent document.
    EXPECT_EQ(window.path, basetest::S(L"C:\\a.txt"));
    CFakeWindow cancelled;
    EXPECT_FALSE(SaveAsCommand(cancelled));
}

TEST(SaveAsCommand, ASaveThatThrowsGivesTheFormerPathBack) {
    CFakeWindow window;
    window.path = basetest::S(L"C:\\a.txt");
    window.choices = {basetest::S(L"C:\\b.txt")};
    window.saveThrows = true;
    EXPECT_THROW(SaveAsCommand(window), fw::Exception);
    EXPECT_EQ(window.path, basetest::S(L"C:\\a.txt"));
    const std::vector<std::string> log = {"dialog at C:\\a.txt", "caption", "save C:\\b.txt",
                                          "restore C:\\a.txt", "caption"};
    EXPECT_EQ(window.log, log);
}
