// The handler: update blocks, broadcasts, save handlers, menu plug-ins,
// options, the one-plug-in Discover, key maps, the menu order, and seeded
// random sequences checked against the handler's invariants.
#include "HostFixture.h"

#include "framework/Exception.h"

#include <random>

namespace {

// Counts each atomic write so a test can tell how many saves a step made; the write itself still
// goes to the real file system.
class CCountingFileSystem : public CPluginFileSystem {
public:
    int writes = 0;
    bool WriteFileAtomically(const tlib::TString& path,
                             const std::vector<uint8_t>& bytes) override {
        writes++;
        return CPluginFileSystem::WriteFileAtomically(path, bytes);
    }
};

// Returns the message of the fw::Exception that f throws, or an empty string when f returns
// normally; other exception types pass through.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (fw::Exception& e) {
        return e.Message();
    }
    return "";
}

class Handler : public HostTest {
public:
    CCountingFileSystem fs;
    std::unique_ptr<CPluginHandler> handler;
    // Each pair is (plug-in name, fixture), the reverse of Install's argument order. The handler
    // starts through fs so its saves are counted.
    void Start(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> plugins) {
        for (const auto& p : plugins)
            Install(p.second, p.first);
        handler = StartHandler(true, true, &fs);
    }
    CPluginInstance* P(const wchar_t* name) { return Plugin(*handler, name); }
};

TEST_F(Handler, UpdateBlocks) {
    Start({{L"Tool", L"good03menu"}});
    struct SRow {
        const char* what;
        std::function<void(CPluginHandler&)> run;
        std::string error;
        int saves, notifications;
    };
    const SRow rows[] = {
        {"empty block",
         [](CPluginHandler& h) {
             h.BeginUpdate();
             h.EndUpdate();
         },
         "", 0, 0},
        {"block with a change",
         [](CPluginHandler& h) {
             h.BeginUpdate();
             h.UpdatePluginList();
             h.UpdatePluginList();
             h.EndUpdate();
         },
         "", 2, 1},
        {"update outside a block", [](CPluginHandler& h) { h.UpdatePluginList(); },
         "CPluginHandler::UpdatePluginList() - Not in an update block", 0, 0},
        {"end outside a block", [](CPluginHandler& h) { h.EndUpdate(); },
         "CPluginHandler::EndUpdate() - Not in an update block", 0, 0},
        {"nested begin",
         [](CPluginHandler& h) {
             // The guard has already begun a block, so the explicit BeginUpdate throws; the
             // guard's destructor then ends the block, which is why IsInUpdate is false after this
             // row.
             CPluginUpdateBlock outer(h);
             h.BeginUpdate();
         },
         "CPluginHandler::BeginUpdate() - Already in an update block", 0, 0},
        {"failure inside a guarded block",
         [](CPluginHandler& h) {
             // The guard ends the block while the exception unwinds, so the change made before the
             // throw is still saved and announced.
             CPluginUpdateBlock block(h);
             h.UpdatePluginList();
             throw fw::Exception("inside");
         },
         "inside", 2, 1},
        {"enabling what is enabled",
         [](CPluginHandler& h) {
             // Enabling a plug-in that is already enabled is no change: no write and no
             // notification.
             CPluginUpdateBlock block(h);
             h.SetPluginEnabled(h.GetAllPlugins()[T(L"Tool")], true);
         },
         "", 0, 0},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Counters are read before each row, so the checks see only that row's writes and
        // notifications.
        int writes = fs.writes, notes = environment.notifications;
        EXPECT_EQ(row.error, ErrorOf([&] { row.run(*handler); }));
        // Whatever a row throws, no update block may be left open after it.
        EXPECT_FALSE(handler->IsInUpdate());
        EXPECT_EQ(row.saves, fs.writes - writes);
        EXPECT_EQ(row.notifications, environment.notifications - notes);
    }
}

TEST_F(Handler, BroadcastGoesOnPastAFailingPlugin) {
    Start({{L"A", L"good02save"}, {L"B", L"good02save"}, {L"C", L"good02save"}});
    // Each plug-in is loaded by its menu command, so the broadcast reaches all three.
    for (const wchar_t* name : {L"A", L"B", L"C"})
        ASSERT_EQ(PLUGIN_DONE, P(name)->MenuCommand(nullptr));
    // The second plug-in the broadcast reaches fails.
    int reached = 0;
    std::string failed;
    // Fails the second plug-in DocumentDelete reaches, whichever that is, and records its name,
    // since the test does not fix the broadcast order.
    factory.failWhen = [&](const std::string& plugin, const std::string& call) {
        if (call != "DocumentDelete" || ++reached != 2)
            return false;
        failed = plugin;
        return true;
    };
    // The round with a failure returns true; the clean round below returns false.
    EXPECT_TRUE(handler->DocumentDelete(nullptr));
    // All three are called: the failure of the second does not stop the third.
    EXPECT_EQ(3u, factory.CallsOf("DocumentDelete").size());
    // The recorded name is widened character by character, which works because the plug-in names
    // are plain ASCII.
    CPluginInstance* bad = P(std::wstring(failed.begin(), failed.end()).c_str());
    ASSERT_TRUE(bad);
    EXPECT_EQ(22u, bad->GetInvalidReason());
    EXPECT_TRUE(InvariantsHold(*handler));
    factory.failWhen = nullptr;
    // The failed plug-in is not called again: 3 earlier calls plus 2 now make 5.
    EXPECT_FALSE(handler->DocumentDelete(nullptr));
    EXPECT_EQ(5u, factory.CallsOf("DocumentDelete").size());

    // Reload: a failing plug-in is disabled, the others are still called.
    factory.failing = {failed == "A" ? "B:DocumentReload" : "A:DocumentReload"};
    EXPECT_TRUE(handler->DocumentReload(nullptr));
    // Both remaining plug-ins are called; the failing one is disabled, leaving 1 enabled.
    EXPECT_EQ(2u, factory.CallsOf("DocumentReload").size());
    EXPECT_EQ(1, handler->GetEnabledPlugins()._GetCount());
    EXPECT_TRUE(InvariantsHold(*handler));
}

TEST_F(Handler, SaveHandlersFollowTheMenuOrder) {
    Start({{L"S1", L"good02save"},
           {L"S2", L"good02save"},
           {L"S3", L"good02save"},
           {L"M", L"good03menu"}});
    tlib::TFastArray<CPluginInstance*> order;
    // The order is S3, M, S1, S2; S1 is then disabled in the same block.
    for (const wchar_t* name : {L"S3", L"M", L"S1", L"S2"})
        order.Add(P(name));
    {
        CPluginUpdateBlock block(*handler);
        handler->SetPluginOrder(order);
        handler->SetPluginEnabled(P(L"S1"), false);
    }
    EXPECT_FALSE(handler->GetSaveHandlers(nullptr));
    std::vector<std::string> names;
    // The handlers collected in environment belong to the test: each is read for its name and then
    // deleted.
    for (ISaveHandler* h : environment.saveHandlers) {
        names.push_back(static_cast<CStubSaveHandler*>(h)->name);
        delete h;
    }
    // M gives no save handler and S1 is disabled, so only S3 and S2 remain, in the set order.
    EXPECT_EQ(std::vector<std::string>({"S3", "S2"}), names);
}

TEST_F(Handler, MenuPluginsAndTheOrder) {
    Start({{L"A", L"menutype0"}, {L"B", L"menutype0"}, {L"C", L"menutype0"}});
    tlib::TFastArray<CPluginInstance*> order;
    // C is listed twice and B not at all.
    order.Add(P(L"C"));
    order.Add(P(L"C"));
    order.Add(P(L"A"));
    {
        CPluginUpdateBlock block(*handler);
        handler->SetPluginOrder(order);
        handler->SetPluginEnabled(P(L"C"), false);
    }
    // The stored order keeps the first C, drops its duplicate and appends the missing B at the
    // end; C stays in the order though disabled.
    tlib::TFastArray<CPluginInstance*> result = handler->GetPluginOrder();
    ASSERT_EQ(3, result._GetCount());
    EXPECT_EQ(P(L"C"), result[0]);
    EXPECT_EQ(P(L"A"), result[1]);
    EXPECT_EQ(P(L"B"), result[2]);
    // GetMenuPlugin counts enabled menu plug-ins in that order: C is disabled, so 0 is A, 1 is B
    // and 2 throws.
    EXPECT_EQ(static_cast<IMenuPlugin*>(P(L"A")), handler->GetMenuPlugin(0));
    EXPECT_EQ(static_cast<IMenuPlugin*>(P(L"B")), handler->GetMenuPlugin(1));
    EXPECT_EQ("Failed to get plug-in", ErrorOf([&] { handler->GetMenuPlugin(2); }));
    EXPECT_EQ(2, handler->GetMenuPlugins()._GetCount());
}

TEST_F(Handler, OptionsDecideWhetherNewPluginsStartEnabled) {
    Install(L"menutype0", L"A");
    environment.options["PluginsDiscoverNew"] = false;
    environment.options["PluginsEnableNew"] = true;
    handler = StartHandler(true, true);
    // The options are read in this order, and PluginsEnableNew is not read at all while
    // PluginsDiscoverNew is false.
    EXPECT_EQ(std::vector<std::string>({"PluginRefreshOnStartup", "PluginsDiscoverNew"}),
              environment.optionsRead);
    ASSERT_TRUE(P(L"A") && P(L"A")->HasLocalVersion());
    // A is found, but with PluginsDiscoverNew false it does not start enabled.
    EXPECT_FALSE(P(L"A")->IsEnabled());

    // With the options and the saved data cleared, A is new again to the next handler.
    environment.options.clear();
    environment.optionsRead.clear();
    RemoveTree(environment.roamingFolder);
    RemoveTree(environment.localFolder);
    handler = NewHandler();
    handler->Initialise();
    // With no options set, three options are read this time.
    EXPECT_EQ(3u, environment.optionsRead.size());
    EXPECT_TRUE(P(L"A")->IsEnabled()) << "both options default to true";
}

// A database file that can be neither read nor replaced (a folder stands in
// its place) does not end the start: the user is told once, the plug-ins are
// found again by the scan and work, and the folder is left alone.
TEST_F(Handler, ADatabaseThatCannotBeReadOrReplacedNeverEndsTheStart) {
    // The same check runs once with Plugin.dat blocked and once with PluginList.dat blocked.
    for (bool roaming : {true, false}) {
        SCOPED_TRACE(roaming ? "Plugin.dat" : "PluginList.dat");
        RemoveTree(environment.roamingFolder);
        RemoveTree(environment.localFolder);
        CreateDirectoryW(environment.roamingFolder.c_str(), nullptr);
        CreateDirectoryW(environment.localFolder.c_str(), nullptr);
        std::wstring blocked = roaming ? RoamingFile() : LocalFile();
        // A directory at the file's path, so the file can neither be read nor replaced.
        ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
        environment.warnings.clear();
        // The previous handler is released before the new one starts.
        handler.reset();
        Start({{L"A", L"menutype0"}});
        ASSERT_EQ(1u, environment.warnings.size());
        EXPECT_NE(std::string::npos, environment.warnings[0].find("cannot be read"));
        ASSERT_TRUE(P(L"A") && P(L"A")->HasLocalVersion());
        EXPECT_TRUE(P(L"A")->IsEnabled());
        EXPECT_TRUE(InvariantsHold(*handler));
        {
            CPluginUpdateBlock block(*handler);
            // This change makes the handler save again; the save to the blocked path must add no
            // second warning and leave the directory in place.
            handler->SetPluginEnabled(P(L"A"), false);
        }
        EXPECT_FALSE(P(L"A")->IsEnabled());
        EXPECT_EQ(1u, environment.warnings.size()) << "told once";
        DWORD attributes = GetFileAttributesW(blocked.c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_DIRECTORY));
        // Cleared for the next pass: the handler, the library and the blocking directory.
        handler.reset();
        Uninstall(L"A");
        RemoveDirectoryW(blocked.c_str());
    }
}

TEST_F(Handler, DiscoverOnePlugin) {
    struct SRow {
        const char* what;
        // change runs after the start; changed and error are what Discover must return and throw;
        // check, when set, adds its own expectations.
        std::function<void(Handler&)> change;
        bool changed;
        std::string error;
        std::function<void(Handler&)> check;
    };
    const SRow rows[] = {
        {"nothing changed", [](Handler&) {}, false, "", nullptr},
        {"replaced by a new version", [](Handler& t) { t.Install(L"menutype0", L"Tool"); }, true,
         "", [](Handler& t) { EXPECT_EQ("One Command", t.P(L"Tool")->GetMenuName()); }},
        {"library gone", [](Handler& t) { t.Uninstall(L"Tool"); }, true, "",
         [](Handler& t) { EXPECT_FALSE(t.P(L"Tool")); }},
        {"both forms",
         [](Handler& t) { CreateDirectoryW((t.PluginsFolder() + L"Tool").c_str(), nullptr); }, true,
         "", [](Handler& t) { EXPECT_EQ(18u, t.P(L"Tool")->GetInvalidReason()); }},
        {"folder without its library",
         [](Handler& t) {
             // The library is gone and a same-named empty folder is left, so Discover throws with
             // the CreateFile message and no change is recorded.
             t.Uninstall(L"Tool");
             CreateDirectoryW((t.PluginsFolder() + L"Tool").c_str(), nullptr);
         },
         false, "CPluginHandler::Discover() - CreateFile() failed", nullptr},
        {"loaded: unloaded only",
         [](Handler& t) { ASSERT_EQ(PLUGIN_DONE, t.P(L"Tool")->MenuCommand(nullptr)); }, false, "",
         [](Handler& t) {
             // An unchanged library that was loaded is only unloaded: Discover returns false and
             // the plug-in stays enabled.
             EXPECT_FALSE(t.P(L"Tool")->HasModule());
             EXPECT_TRUE(t.P(L"Tool")->IsEnabled());
         }},
        {"loaded and failing to close",
         [](Handler& t) {
             // Close fails during the unload: Discover reports a change and the plug-in becomes
             // invalid with reason 22.
             ASSERT_EQ(PLUGIN_DONE, t.P(L"Tool")->MenuCommand(nullptr));
             t.factory.failing = {"Tool:Close"};
         },
         true, "", [](Handler& t) { EXPECT_EQ(22u, t.P(L"Tool")->GetInvalidReason()); }},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts from empty folders, no failing calls and a fresh handler with Tool
        // installed.
        RemoveTree(PluginsFolder());
        CreateDirectoryW(PluginsFolder().c_str(), nullptr);
        RemoveTree(environment.roamingFolder);
        RemoveTree(environment.localFolder);
        factory.failing.clear();
        handler.reset();
        Start({{L"Tool", L"good03menu"}});
        row.change(*this);
        // Stays false when Discover throws, so a failing row reports no change.
        bool changed = false;
        std::string error = ErrorOf([&] {
            // Discover runs inside a block, as UpdatePluginList does in UpdateBlocks.
            CPluginUpdateBlock block(*handler);
            changed = handler->Discover(P(L"Tool"));
        });
        EXPECT_EQ(row.error, error);
        EXPECT_EQ(row.changed, changed);
        if (row.check)
            row.check(*this);
        EXPECT_TRUE(InvariantsHold(*handler));
    }
}

TEST_F(Handler, KeyMapsAreCopiesAndChangesAreSavedOnce) {
    Start({{L"Tool", L"good03menu"}});
    CPluginData* data = P(L"Tool")->GetLocalVersion();
    // A copy: editing it leaves the plug-in's stored map empty until it is handed back through
    // SetShortcutKeyMap.
    tlib::TStringMap<CShortcutKey> edited = P(L"Tool")->GetMenuShortcutKeyMap();
    edited.Set(T(L"Cmd"), CShortcutKey(false, 'K'));
    EXPECT_EQ(0, data->GetShortcutKeyMap()._GetCount())
        << "an edit that is cancelled changes nothing";

    int writes = fs.writes, notes = environment.notifications;
    {
        CPluginUpdateBlock block(*handler);
        // Handing back the same map is no change: no write and no notification.
        handler->SetShortcutKeyMap(data, data->GetShortcutKeyMap());
    }
    EXPECT_EQ(writes, fs.writes);
    EXPECT_EQ(notes, environment.notifications);
    {
        CPluginUpdateBlock block(*handler);
        // A real edit is saved once per block: 2 writes and 1 notification.
        handler->SetShortcutKeyMap(data, edited);
    }
    EXPECT_EQ(writes + 2, fs.writes);
    EXPECT_EQ(notes + 1, environment.notifications);
    // The stored map is its own copy: changing edited after the save does not reach it.
    edited[T(L"Cmd")] = CShortcutKey(false, 'L');
    EXPECT_TRUE(data->GetShortcutKeyMap()[T(L"Cmd")] == CShortcutKey(false, 'K'));
}

TEST_F(Handler, FailedEnableChangesNothing) {
    Start({{L"Tool", L"good03menu"}});
    // The failed command leaves Tool so that enabling it again throws, and the block must leave
    // the invariants intact.
    factory.failing = {"Tool:MenuCommand"};
    EXPECT_EQ(PLUGIN_FAILED, P(L"Tool")->MenuCommand(nullptr));
    EXPECT_NE("", ErrorOf([&] {
                  CPluginUpdateBlock block(*handler);
                  handler->SetPluginEnabled(P(L"Tool"), true);
              }));
    EXPECT_TRUE(InvariantsHold(*handler));
    // DocumentDelete reports nothing, as in the clean round of the broadcast test.
    EXPECT_FALSE(handler->DocumentDelete(nullptr));
}

// Random steps over a few plug-ins whose libraries come and go; the
// invariants are checked after every step.
TEST_F(Handler, RandomSequencesKeepTheInvariants) {
    // A fixed seed makes every run repeatable; the trace names seed, run and step, so a failing
    // step can be reproduced.
    const unsigned seed = 777;
    std::mt19937 rng(seed);
    const wchar_t* names[] = {L"A", L"B", L"C", L"D"};
    const wchar_t* fixtures[] = {L"good03menu", L"menutype0", L"good02save", L"nomenudata"};
    // Each run starts from empty folders, while rng continues across runs.
    for (int run = 0; run < 4; run++) {
        RemoveTree(PluginsFolder());
        CreateDirectoryW(PluginsFolder().c_str(), nullptr);
        RemoveTree(environment.roamingFolder);
        RemoveTree(environment.localFolder);
        factory.failing.clear();
        handler = StartHandler(true, true, &fs);
        for (int step = 0; step < 60; step++) {
            std::string trace = "seed " + std::to_string(seed) + " run " + std::to_string(run) +
                                " step " + std::to_string(step);
            SCOPED_TRACE(trace);
            // The name is drawn before the action, so p is null when that plug-in does not exist
            // and each case checks it.
            const wchar_t* name = names[rng() % 4];
            CPluginInstance* p = P(name);
            // Eight cases: 0 and 1 enable or disable, 2 a failing command, 3 a command with a
            // possible nested Discover, 4 Discover, 5 a folder change and scan, 6 a reload, 7 a
            // save and restart.
            switch (rng() % 8) {
            case 0:
            case 1:
                // Only valid plug-ins with a local version are toggled.
                if (p && p->IsValid() && p->HasLocalVersion()) {
                    CPluginUpdateBlock block(*handler);
                    handler->SetPluginEnabled(p, rng() % 2);
                }
                break;
            case 2:
                if (p && p->IsEnabled()) {
                    // The failure is armed for this one call and cleared right after.
                    factory.failing = {Narrow(T(name)) + ":MenuCommand"};
                    p->MenuCommand(nullptr);
                    factory.failing.clear();
                }
                break;
            case 3:
                if (p && p->IsEnabled()) {
                    // Half the clicks pump messages inside their first call
                    // (Initialise when the click loads the plug-in), and
                    // Unload is pressed there.
                    bool nested = rng() % 2;
                    // nested is captured by copy into a mutable lambda, so the nested Discover
                    // runs only on the first call the command makes.
                    factory.inside = [&, nested](const std::string&, const std::string&) mutable {
                        if (!nested)
                            return;
                        nested = false;
                        // The nested Discover may throw; the error is dropped because the step
                        // checks only the invariants.
                        ErrorOf([&] {
                            CPluginUpdateBlock block(*handler);
                            handler->Discover(p);
                        });
                    };
                    // inside is cleared afterwards, so no later step nests.
                    p->MenuCommand(nullptr);
                    factory.inside = nullptr;
                }
                break;
            case 4:
                if (p && p->IsLocal()) {
                    ErrorOf([&] {
                        CPluginUpdateBlock block(*handler);
                        handler->Discover(p);
                    });
                }
                break;
            case 5: {
                // The folder changes, then a scan.
                int what = rng() % 3;
                if (what == 0)
                    Uninstall(name);
                else if (what == 1)
                    Install(fixtures[rng() % 4], name);
                else
                    Install(fixtures[rng() % 4], name, true);
                // Only a file-form library is touched, with a value that grows with the step.
                if (FileExists(PluginsFolder() + name + L".dll"))
                    Touch(PluginsFolder() + name + L".dll", step + 1);
                CPluginUpdateBlock block(*handler);
                // The scan is forced or not at random.
                handler->Refresh(rng() % 2);
                break;
            }
            case 6:
                handler->DocumentReload(nullptr);
                break;
            default:
                // StartHandler runs before the assignment, so the new handler starts while the old
                // one still exists; the old one is destroyed only when replaced.
                handler->SavePluginList();
                handler = StartHandler(rng() % 2, true, &fs);
            }
            // ASSERT ends the test at the first step that breaks an invariant, and the trace names
            // that step.
            ASSERT_TRUE(InvariantsHold(*handler));
        }
    }
}

} // namespace
