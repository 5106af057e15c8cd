/*
 * Tests the file-changed list model against a fake site that holds the existing files and the open
 * documents under upper-cased keys, and tests the apply step against fake documents. The row tests
 * drive AddFile, RefreshRows, Choose and RemoveFile and check each row's choice, change text and
 * order. The Ok tests add a confirmation answer and a callback that runs during ApplyActions, so
 * changes that arrive while Ok is applying can be checked. A randomised test checks the row
 * invariants after every event.
 */
#include "tests/support/CTempFolder.h"
#include "tests/support/TStringText.h"
#include "tests/support/TestFiles.h"

#include "app/logic/CFileChangedModel.h"
#include "app/logic/FileChangeApply.h"
#include "app/logic/PathText.h"

#include "base/WinApi.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Uses the program's own folding, so the fake's keys match the keys the model builds.
std::wstring Upper(const std::wstring& s) {
    return W(UpperCasePath(T(s)));
}

// Records every confirmation and apply the model asks for, and answers from fields that each test
// sets.
class CFakeSite : public IFileChangedSite {
public:
    // Holds upper-cased paths; FileExists upper-cases the query, so any letter case finds a file.
    std::set<std::wstring> files; // upper-cased paths that exist
    // Keyed by the upper-cased key; DocumentState looks up the key as given, so only the model's
    // upper-cased key finds an entry.
    std::map<std::wstring, SDocumentState> documents;
    bool confirmAnswer = true;
    std::vector<std::vector<std::wstring>> confirmations;
    std::vector<std::map<std::wstring, EFileChangeAction>> applied;
    std::function<void()> duringApply;
    bool pluginChanged = false;

    void Open(const std::wstring& path, bool unsaved = false) {
        files.insert(Upper(path));
        // Opens the document with the given unsaved state and the third field, the one the Busy
        // rows set, left false.
        documents[Upper(path)] = {true, unsaved, false};
    }
    bool FileExists(const tlib::TString& path) override { return files.count(Upper(W(path))) > 0; }
    SDocumentState DocumentState(const tlib::TString& key) override {
        auto it = documents.find(W(key));
        // An unknown key gives a default SDocumentState, which the "closed meanwhile" rows use for
        // a closed document.
        return it == documents.end() ? SDocumentState() : it->second;
    }
    bool ConfirmLoss(const tlib::TArray<tlib::TString>& paths) override {
        std::vector<std::wstring> list;
        for (int32_t i = 0; i < paths._GetCount(); ++i)
            list.push_back(W(paths[i]));
        confirmations.push_back(list);
        return confirmAnswer;
    }
    bool ApplyActions(const TFileChangeActions& actions) override {
        std::map<std::wstring, EFileChangeAction> map;
        tlib::TArray<tlib::TString> keys = actions.GetKeys();
        for (int32_t i = 0; i < keys._GetCount(); ++i)
            map[W(keys[i])] = actions[keys[i]];
        applied.push_back(map);
        // Runs while the model's Ok is still in progress, so a test can call back into the model
        // the way a reload's message box can.
        if (duringApply)
            duringApply();
        return pluginChanged;
    }
};

// The rows' paths in the model's order, in their original letter case.
std::vector<std::wstring> Order(const CFileChangedModel& model) {
    std::vector<std::wstring> out;
    for (const SFileChangeRow& row : model.Rows())
        out.push_back(W(row.path));
    return out;
}

} // namespace

TEST(FileChangedRowTest, InitialStateByExistenceAndUnsavedText) {
    struct SRow {
        bool exists, unsaved;
        EFileChangeAction choice;
        bool reloadEnabled;
        const char* change;
        bool reloadWanted;
        const wchar_t* caption;
    };
    // Each row pairs existence and unsaved text: an existing saved file starts on Reload, unsaved
    // text on Detach, and a missing saved file on Close; unsaved text adds " *" to the caption.
    const SRow rows[] = {
        {true, false, fcaReload, true, "Modified", true, L"a.txt"},
        {true, true, fcaDetach, true, "Modified", false, L"a.txt *"},
        {false, false, fcaClose, false, "Deleted", false, L"a.txt"},
        {false, true, fcaDetach, false, "Deleted", false, L"a.txt *"},
    };
    for (const SRow& row : rows) {
        CFakeSite site;
        // The upper-cased form is inserted directly, and the model is handed the path in mixed
        // case.
        if (row.exists)
            site.files.insert(L"C:\\D\\A.TXT");
        CFileChangedModel model(site);
        model.AddFile(T(L"C:\\d\\a.txt"), row.unsaved);
        ASSERT_EQ(model.Rows().size(), 1u);
        const SFileChangeRow& r = model.Rows()[0];
        // The label reads "10" for exists and saved, "01" for missing and unsaved, and so on.
        std::string what = std::to_string(row.exists) + std::to_string(row.unsaved);
        EXPECT_EQ(r.choice, row.choice) << what;
        EXPECT_EQ(r.ReloadEnabled(), row.reloadEnabled) << what;
        EXPECT_STREQ(r.ChangeText(), row.change) << what;
        EXPECT_EQ(r.reloadWanted, row.reloadWanted) << what;
        EXPECT_FALSE(r.userChose) << what;
        EXPECT_EQ(W(r.Caption()), row.caption) << what;
        // The key is the upper-cased path, while path keeps the case it was added with.
        EXPECT_EQ(W(r.key), L"C:\\D\\A.TXT") << what;
        EXPECT_EQ(W(r.path), L"C:\\d\\a.txt") << what;
    }
}

TEST(FileChangedRowTest, LaterChangesOfTheSameFile) {
    // Each step: the file exists or not, then AddFile (or F5) with the
    // document's unsaved state, or a user's choice; the row afterwards.
    enum EStep { Modify, Delete, DeleteUnsaved, Refresh, ChooseIgnore, ChooseDetach, ChooseReload };
    struct SCase {
        const char* what;
        bool unsavedAtStart;
        std::vector<EStep> steps;
        EFileChangeAction choice;
        const char* change;
        bool reloadWanted;
    };
    // Example trace, "a chosen Reload of unsaved text comes back": unsaved text starts on Detach,
    // the user picks Reload, Delete moves the row to Close, and Modify returns it to Reload
    // because that is what the user chose last.
    const SCase cases[] = {
        {"modified again stays on Reload", false, {Modify}, fcaReload, "Modified", true},
        {"deleted moves to Close", false, {Delete}, fcaClose, "Deleted", true},
        {"deleted with unsaved text now moves to Detach",
         false,
         {DeleteUnsaved},
         fcaDetach,
         "Deleted",
         true},
        {"back again and F5 returns to Reload",
         false,
         {Delete, Refresh},
         fcaReload,
         "Modified",
         true},
        {"back again reported returns to Reload",
         false,
         {DeleteUnsaved, Modify},
         fcaReload,
         "Modified",
         true},
        {"Ignore stays when modified again",
         false,
         {ChooseIgnore, Modify},
         fcaIgnore,
         "Modified",
         false},
        {"Ignore stays when deleted and back",
         false,
         {ChooseIgnore, Delete, Refresh},
         fcaIgnore,
         "Modified",
         false},
        {"a chosen Detach stays when modified again",
         false,
         {ChooseDetach, Modify},
         fcaDetach,
         "Modified",
         false},
        {"unsaved stays on Detach when modified again",
         true,
         {Modify},
         fcaDetach,
         "Modified",
         false},
        {"a chosen Reload of unsaved text comes back",
         true,
         {ChooseReload, Delete, Modify},
         fcaReload,
         "Modified",
         true},
        {"F5 with nothing changed changes nothing",
         false,
         {ChooseDetach, Refresh},
         fcaDetach,
         "Modified",
         false},
        {"Reload cannot be chosen while deleted",
         false,
         {Delete, ChooseReload},
         fcaClose,
         "Deleted",
         true},
    };
    for (const SCase& c : cases) {
        CFakeSite site;
        site.Open(L"C:\\a.txt", c.unsavedAtStart);
        CFileChangedModel model(site);
        model.AddFile(T(L"C:\\a.txt"), c.unsavedAtStart);
        for (EStep step : c.steps) {
            switch (step) {
            case Modify:
                site.files.insert(L"C:\\A.TXT");
                // Modify keeps the document's unsaved state from the start of the case.
                model.AddFile(T(L"C:\\a.txt"), c.unsavedAtStart);
                break;
            case Delete:
            case DeleteUnsaved:
                // Clearing every file deletes the only one.
                site.files.clear();
                model.AddFile(T(L"C:\\a.txt"), step == DeleteUnsaved);
                break;
            case Refresh:
                // The file comes back before F5, so the refresh sees it again.
                site.files.insert(L"C:\\A.TXT");
                model.RefreshRows();
                break;
            case ChooseIgnore:
                model.Choose(0, fcaIgnore);
                break;
            case ChooseDetach:
                model.Choose(0, fcaDetach);
                break;
            case ChooseReload:
                model.Choose(0, fcaReload);
                break;
            }
        }
        const SFileChangeRow& r = model.Rows()[0];
        EXPECT_EQ(r.choice, c.choice) << c.what;
        EXPECT_STREQ(r.ChangeText(), c.change) << c.what;
        EXPECT_EQ(r.reloadWanted, c.reloadWanted) << c.what;
        // In every case Reload can be chosen exactly while the file exists.
        EXPECT_EQ(r.ReloadEnabled(), r.exists) << c.what;
    }
}

TEST(FileChangedRowTest, RowsAreOrderedByNameThenPathIgnoringCase) {
    // Expected order: by file-name part, then by the whole key, both upper-cased. The three
    // "B.TXT" rows order by key, so "C:\X" comes before "C:\Y", which comes before "D:". "B_.TXT"
    // follows "B.TXT" because "." sorts below "_", and "e:c.txt" has the name "C.TXT" after the
    // ":".
    const std::vector<std::wstring> sorted = {
        L"C:\\z\\A.txt",  L"C:\\x\\b.txt", L"C:\\Y\\B.TXT", L"d:\\b.txt",
        L"C:\\q\\b_.txt", L"e:c.txt",      L"C:\\a\\_.txt",
    };
    // "_" (0x5F) sorts after the upper-case letters, as the keys are upper case.
    std::mt19937 random(99);
    // Twenty shuffles from a fixed seed show that the order does not depend on insertion order,
    // and each run repeats the same shuffles.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::wstring> shuffled = sorted;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        CFakeSite site;
        CFileChangedModel model(site);
        for (const std::wstring& path : shuffled) {
            site.Open(path);
            model.AddFile(T(path), false);
        }
        ASSERT_EQ(Order(model), sorted) << "round " << round;
    }
}

TEST(FileChangedRowTest, RemovingRows) {
    CFakeSite site;
    CFileChangedModel model(site);
    for (const wchar_t* path : {L"C:\\a.txt", L"C:\\b.txt", L"C:\\c.txt"}) {
        site.Open(path);
        model.AddFile(T(path), false);
    }
    // RemoveFile reports an unknown path, a removal, and the removal that empties the list as
    // three different results.
    EXPECT_EQ(model.RemoveFile(T(L"C:\\x.txt")), CFileChangedModel::ERemoveResult::NotListed);
    // The lookup ignores case, so "c:\B.TXT" removes the row added as "C:\b.txt".
    EXPECT_EQ(model.RemoveFile(T(L"c:\\B.TXT")), CFileChangedModel::ERemoveResult::Removed);
    EXPECT_EQ(Order(model), (std::vector<std::wstring>{L"C:\\a.txt", L"C:\\c.txt"}));
    // After the removal the indexes shift: c.txt is now at 1.
    EXPECT_EQ(model.Find(T(L"C:\\C.txt")), 1);
    EXPECT_EQ(model.RemoveFile(T(L"C:\\a.txt")), CFileChangedModel::ERemoveResult::Removed);
    EXPECT_EQ(model.RemoveFile(T(L"C:\\c.txt")), CFileChangedModel::ERemoveResult::LastRow);
    EXPECT_TRUE(model.Rows().empty());
}

TEST(FileChangedApplyTest, WhatOkDoesWithEachRow) {
    enum EDoc { Open, Closed, Busy };
    struct SRow {
        const char* what;
        EDoc document;
        bool unsavedAtStart, unsavedNow;
        // Holds an EFileChangeAction value, cast when used; -1 keeps the choice the row started
        // with.
        int choose; // -1: the initial choice
        bool changedDuringApply;
        // expected
        bool confirmed, inMap;
        EFileChangeAction action;
        bool kept;
    };
    // As the rows expect, confirmation is asked only when the document has unsaved text at Ok time
    // and the choice is Reload or Close. Ignore and Detach still reach the map without a question.
    // A closed document reaches neither, and the row still leaves.
    const SRow rows[] = {
        {"saved, Reload", Open, false, false, -1, false, false, true, fcaReload, false},
        {"edited after the row came, Reload", Open, false, true, -1, false, true, true, fcaReload,
         false},
        {"edited after the row came, Close", Open, false, true, fcaClose, false, true, true,
         fcaClose, false},
        {"edited after the row came, Ignore", Open, false, true, fcaIgnore, false, false, true,
         fcaIgnore, false},
        {"unsaved, Detach", Open, true, true, -1, false, false, true, fcaDetach, false},
        {"unsaved then saved, Reload", Open, true, false, fcaReload, false, false, true, fcaReload,
         false},
        {"unsaved, Reload", Open, true, true, fcaReload, false, true, true, fcaReload, false},
        {"unsaved then saved, Close", Open, true, false, fcaClose, false, false, true, fcaClose,
         false},
        {"saved, Close", Open, false, false, fcaClose, false, false, true, fcaClose, false},
        {"unsaved, Ignore", Open, true, true, fcaIgnore, false, false, true, fcaIgnore, false},
        {"closed meanwhile, Reload", Closed, true, true, fcaReload, false, false, false, fcaReload,
         false},
        {"closed meanwhile, Close", Closed, false, false, fcaClose, false, false, false, fcaClose,
         false},
        {"busy, Reload", Busy, false, false, -1, false, false, true, fcaReload, false},
        {"busy and unsaved, Close", Busy, false, true, fcaClose, false, true, true, fcaClose,
         false},
        {"changed again during the apply", Open, false, false, -1, true, false, true, fcaReload,
         true},
    };
    for (const SRow& row : rows) {
        CFakeSite site;
        site.Open(L"C:\\a.txt", row.unsavedAtStart);
        CFileChangedModel model(site);
        model.AddFile(T(L"C:\\a.txt"), row.unsavedAtStart);
        if (row.choose >= 0) {
            ASSERT_TRUE(model.Choose(0, EFileChangeAction(row.choose))) << row.what;
        }
        if (row.document == Closed)
            site.documents.clear();
        else
            site.documents[L"C:\\A.TXT"] = {true, row.unsavedNow, row.document == Busy};
        if (row.changedDuringApply)
            site.duringApply = [&] { model.AddFile(T(L"C:\\a.txt"), false); };
        // Starts true so the test can see that Ok writes the site's answer, false here, into it.
        bool pluginChanged = true;
        int rowsAtOk = 0;
        CFileChangedModel::EOkResult result = model.Ok(pluginChanged, rowsAtOk);

        EXPECT_EQ(site.confirmations.size(), row.confirmed ? 1u : 0u) << row.what;
        if (row.inMap) {
            ASSERT_EQ(site.applied.size(), 1u) << row.what;
            EXPECT_EQ(site.applied[0].size(), 1u) << row.what;
            EXPECT_EQ(site.applied[0][L"C:\\A.TXT"], row.action) << row.what;
        } else {
            EXPECT_TRUE(site.applied.empty()) << row.what;
        }
        EXPECT_EQ(model.Rows().size(), row.kept ? 1u : 0u) << row.what;
        EXPECT_EQ(result, row.kept ? CFileChangedModel::EOkResult::StayOpen
                                   : CFileChangedModel::EOkResult::Close)
            << row.what;
        EXPECT_FALSE(pluginChanged) << row.what;
        EXPECT_EQ(rowsAtOk, 1) << row.what;
    }
}

TEST(FileChangedApplyTest, CancelInTheConfirmationAppliesNothing) {
    CFakeSite site;
    CFileChangedModel model(site);
    site.Open(L"C:\\x\\a.txt", false);
    site.Open(L"C:\\x\\b.txt", false);
    model.AddFile(T(L"C:\\x\\a.txt"), false);
    model.AddFile(T(L"C:\\x\\b.txt"), false);
    model.Choose(1, fcaClose);
    site.documents[L"C:\\X\\A.TXT"].unsaved = true;
    site.documents[L"C:\\X\\B.TXT"].unsaved = true;
    site.confirmAnswer = false;
    bool pluginChanged;
    int rowsAtOk;
    EXPECT_EQ(model.Ok(pluginChanged, rowsAtOk), CFileChangedModel::EOkResult::Cancelled);
    ASSERT_EQ(site.confirmations.size(), 1u);
    // Both paths are in one confirmation, in row order and original case.
    EXPECT_EQ(site.confirmations[0], (std::vector<std::wstring>{L"C:\\x\\a.txt", L"C:\\x\\b.txt"}));
    EXPECT_TRUE(site.applied.empty());
    // A cancelled Ok leaves each row's choice as it was.
    EXPECT_EQ(model.Rows()[0].choice, fcaReload);
    EXPECT_EQ(model.Rows()[1].choice, fcaClose);

    // Ignore for both: nothing to confirm any more.
    model.Choose(0, fcaIgnore);
    model.Choose(1, fcaIgnore);
    site.pluginChanged = true;
    EXPECT_EQ(model.Ok(pluginChanged, rowsAtOk), CFileChangedModel::EOkResult::Close);
    // With Ignore for both there is no unsaved loss, so the count of confirmations stays at one.
    EXPECT_EQ(site.confirmations.size(), 1u);
    EXPECT_TRUE(pluginChanged);
    // rowsAtOk counts the rows when Ok started and chooses the singular or plural message.
    EXPECT_EQ(rowsAtOk, 2);
    EXPECT_STREQ(CFileChangedModel::PluginChangedMessage(rowsAtOk),
                 "A plug-in has changed. Some documents may not have reloaded correctly.");
    EXPECT_STREQ(CFileChangedModel::PluginChangedMessage(1),
                 "A plug-in has changed. The document may not have reloaded correctly.");
}

TEST(FileChangedApplyTest, ChangesArrivingDuringTheApplyAreKept) {
    CFakeSite site;
    CFileChangedModel model(site);
    for (const wchar_t* path : {L"C:\\a.txt", L"C:\\b.txt", L"C:\\c.txt"}) {
        site.Open(path);
        model.AddFile(T(path), false);
    }
    site.Open(L"C:\\new.txt");
    // The callback adds a new row, reports b again and removes c; a was applied and leaves.
    site.duringApply = [&] {
        // A reload's box runs the listener's dispatch: a new file and a
        // listed one changed again; another row leaves (Detach).
        model.AddFile(T(L"C:\\new.txt"), false);
        model.AddFile(T(L"C:\\b.txt"), false);
        model.RemoveFile(T(L"C:\\c.txt"));
    };
    bool pluginChanged;
    int rowsAtOk;
    EXPECT_EQ(model.Ok(pluginChanged, rowsAtOk), CFileChangedModel::EOkResult::StayOpen);
    EXPECT_EQ(Order(model), (std::vector<std::wstring>{L"C:\\b.txt", L"C:\\new.txt"}));
    // Three rows were listed when Ok started, although two remain.
    EXPECT_EQ(rowsAtOk, 3);
}

TEST(FileExistsTest, OnlyNotFoundMeansMissing) {
    struct SRow {
        DWORD attributes, error;
        bool exists;
    };
    // Static so the capture-less lambda below can read it; a lambda can only convert to a plain
    // function if it captures nothing.
    static SRow current;
    // Only "not found" errors for the file or its path count as missing, and a directory is not a
    // file. Any other error, such as access denied or an unreachable network path, counts as
    // existing.
    const SRow rows[] = {
        {FILE_ATTRIBUTE_NORMAL, 0, true},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0, true},
        {FILE_ATTRIBUTE_DIRECTORY, 0, false},
        {INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, false},
        {INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, false},
        {INVALID_FILE_ATTRIBUTES, ERROR_ACCESS_DENIED, true},
        {INVALID_FILE_ATTRIBUTES, ERROR_SHARING_VIOLATION, true},
        {INVALID_FILE_ATTRIBUTES, ERROR_BAD_NETPATH, true},
    };
    for (const SRow& row : rows) {
        current = row;
        EXPECT_EQ(IsExistingFile(T(L"C:\\x"),
                                 [](const tlib::TString&) {
                                     return SAttributeResult{current.attributes, current.error};
                                 }),
                  row.exists)
            << row.attributes << " " << row.error;
    }
    // The real test.
    CTempFolder temp;
    ASSERT_TRUE(WriteBytes(temp.PathOf(L"f.txt"), "x"));
    EXPECT_TRUE(IsExistingFile(T(temp.PathOf(L"f.txt"))));
    EXPECT_FALSE(IsExistingFile(T(temp.PathOf(L"missing.txt"))));
    EXPECT_FALSE(IsExistingFile(T(temp.PathOf(L"missing\\f.txt"))));
    // The temp folder itself exists but is a directory, so it is not a file.
    EXPECT_FALSE(IsExistingFile(T(temp.Path())));
}

namespace {

class CFakeDocument : public IFileChangeDocument {
public:
    bool busy = false;
    bool throws = false;
    bool pluginChanged = false;
    std::vector<EFileChangeAction> applied, deferred;
    bool IsBusy() override { return busy; }
    void DeferFileChangeAction(EFileChangeAction action) override { deferred.push_back(action); }
    bool ApplyFileChangeAction(EFileChangeAction action) override {
        // Throws before recording, so a failing document shows no applied action.
        if (throws)
            throw fw::Exception("TForm1::ReloadFile() - Failed to open file");
        applied.push_back(action);
        return pluginChanged;
    }
};

// Records the order of batch calls and collects the error lists shown.
class CFakeDocuments : public IFileChangeDocuments {
public:
    std::map<std::wstring, CFakeDocument> documents;
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> shown;
    bool endThrows = false;
    void BeginBatch() override { calls.push_back("Begin"); }
    void EndBatch() override {
        calls.push_back("End");
        // "End" is recorded before the throw, so the tests can see the batch was ended.
        if (endThrows)
            throw tlib::TException(L"CPluginHandler::EndBatch() - Failed");
    }
    IFileChangeDocument* FindDocument(const tlib::TString& key) override {
        auto it = documents.find(W(key));
        // A key with no document gives nullptr, as the "C:\GONE" action expects.
        return it == documents.end() ? nullptr : &it->second;
    }
    void NotifyPluginsChanged() override { calls.push_back("Notify"); }
    void ShowErrors(const std::vector<std::string>& messages) override {
        shown.push_back(messages);
    }
};

} // namespace

// Trace: A gets Detach; B and E throw but the loop goes on; busy C has its Close deferred; D
// reports a plug-in change, so the call returns true and Notify comes after End. "C:\GONE" is
// skipped without an error.
TEST(ApplyFileChangeActionsTest, EveryDocumentGetsItsActionWhateverTheOthersDo) {
    CFakeDocuments docs;
    docs.documents[L"C:\\A"];
    docs.documents[L"C:\\B"].throws = true;
    docs.documents[L"C:\\C"].busy = true;
    docs.documents[L"C:\\D"].pluginChanged = true;
    docs.documents[L"C:\\E"].throws = true;
    TFileChangeActions actions;
    actions.Set(T(L"C:\\A"), fcaDetach);
    actions.Set(T(L"C:\\B"), fcaReload);
    actions.Set(T(L"C:\\C"), fcaClose);
    actions.Set(T(L"C:\\D"), fcaReload);
    actions.Set(T(L"C:\\E"), fcaReload);
    actions.Set(T(L"C:\\GONE"), fcaReload);
    EXPECT_TRUE(ApplyFileChangeActions(actions, docs));
    EXPECT_EQ(docs.calls, (std::vector<std::string>{"Begin", "End", "Notify"}));
    EXPECT_EQ(docs.documents[L"C:\\A"].applied, std::vector<EFileChangeAction>{fcaDetach});
    EXPECT_EQ(docs.documents[L"C:\\D"].applied, std::vector<EFileChangeAction>{fcaReload});
    // Busy: nothing now, the action waits for the document.
    EXPECT_TRUE(docs.documents[L"C:\\C"].applied.empty());
    EXPECT_EQ(docs.documents[L"C:\\C"].deferred, std::vector<EFileChangeAction>{fcaClose});
    // Both failures in one display.
    ASSERT_EQ(docs.shown.size(), 1u);
    // Both failure messages arrive in a single ShowErrors call.
    EXPECT_EQ(docs.shown[0],
              (std::vector<std::string>(2, "TForm1::ReloadFile() - Failed to open file")));
}

TEST(ApplyFileChangeActionsTest, TheBatchEndsAndItsFailureIsShown) {
    CFakeDocuments docs;
    docs.documents[L"C:\\A"];
    docs.endThrows = true;
    TFileChangeActions actions;
    actions.Set(T(L"C:\\A"), fcaIgnore);
    // A failing EndBatch makes the result false, has no Notify, and has its message shown.
    EXPECT_FALSE(ApplyFileChangeActions(actions, docs));
    EXPECT_EQ(docs.calls, (std::vector<std::string>{"Begin", "End"}));
    ASSERT_EQ(docs.shown.size(), 1u);
    EXPECT_EQ(docs.shown[0], std::vector<std::string>{"CPluginHandler::EndBatch() - Failed"});

    // Nothing to do: still one batch, nothing shown.
    CFakeDocuments empty;
    // Even an empty action set opens and closes one batch.
    EXPECT_FALSE(ApplyFileChangeActions(TFileChangeActions(), empty));
    EXPECT_EQ(empty.calls, (std::vector<std::string>{"Begin", "End"}));
    EXPECT_TRUE(empty.shown.empty());
}

// Random changes, removals, F5 and clicks on a handful of files: whatever
// happens, the rows stay sorted and unique, Reload is checked only while the
// file exists, and a row the user set to Ignore or Detach keeps it until the
// user changes it.
TEST(FileChangedRowTest, RandomEventsKeepTheRowsConsistent) {
    // A fixed seed, printed in each failure, makes a failing step reproducible.
    const unsigned seed = 31337;
    std::mt19937 random(seed);
    // Two paths share a name that differs only in case, in different folders, and "_" tests
    // ordering after the letters.
    const std::vector<std::wstring> paths = {L"C:\\a\\x.txt", L"C:\\b\\X.TXT", L"C:\\a\\y.txt",
                                             L"D:\\_.txt", L"C:\\z\\a.txt"};
    for (int round = 0; round < 200; ++round) {
        CFakeSite site;
        CFileChangedModel model(site);
        std::map<std::wstring, EFileChangeAction> userChoice; // key → sticky choice
        for (int step = 0; step < 40; ++step) {
            const std::wstring& path = paths[random() % paths.size()];
            std::wstring key = Upper(path);
            // Events 0 to 3 are change, delete, F5 with a random existence and removal; 4 and 5
            // are a user's click, so clicks come up twice as often.
            int event = int(random() % 6);
            if (event == 0) {
                site.files.insert(key);
                model.AddFile(T(path), random() % 2);
            } else if (event == 1) {
                site.files.erase(key);
                model.AddFile(T(path), random() % 2);
            } else if (event == 2) {
                if (random() % 2)
                    site.files.insert(key);
                else
                    site.files.erase(key);
                model.RefreshRows();
            } else if (event == 3) {
                model.RemoveFile(T(path));
                // A removed row loses its sticky choice; if it is added again it starts fresh.
                userChoice.erase(key);
            } else {
                int index = model.Find(T(path));
                // One of the first four action values; the model may refuse it, for example Reload
                // on a missing file.
                EFileChangeAction choice = EFileChangeAction(random() % 4);
                // A refused choice leaves the expected sticky choice unchanged.
                if (index >= 0 && model.Choose(index, choice)) {
                    if (choice == fcaIgnore || choice == fcaDetach)
                        userChoice[key] = choice;
                    else
                        userChoice.erase(key);
                }
            }
            std::string where = "seed " + std::to_string(seed) + " round " + std::to_string(round) +
                                " step " + std::to_string(step);
            const std::vector<SFileChangeRow>& rows = model.Rows();
            for (size_t i = 0; i < rows.size(); ++i) {
                const SFileChangeRow& r = rows[i];
                // Reload is never the choice for a missing file.
                ASSERT_FALSE(r.choice == fcaReload && !r.exists) << where;
                ASSERT_EQ(W(r.key), Upper(W(r.path))) << where;
                auto sticky = userChoice.find(W(r.key));
                if (sticky != userChoice.end()) {
                    ASSERT_EQ(r.choice, sticky->second) << where;
                }
                if (i > 0) {
                    const SFileChangeRow& p = rows[i - 1];
                    // The separator "\x01" sorts below any path character, so the name part
                    // decides first. The strict less-than also proves that no key appears twice.
                    std::wstring a = W(p.nameKey) + L'\x01' + W(p.key);
                    std::wstring b = W(r.nameKey) + L'\x01' + W(r.key);
                    ASSERT_LT(a, b) << where;
                }
            }
        }
    }
}
