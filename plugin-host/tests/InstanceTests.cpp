// Plug-in instances: versions shared between computers, loading through the
// stub interface factory, unloading, run-time failures and holds.
#include "HostFixture.h"

#include "plugin-host/InvalidReason.h"

#include "framework/Exception.h"

namespace {

// Writes each value as four little-endian bytes, so {1, 2} becomes 01 00 00 00 02 00 00 00. This
// is the resource data the installs below write.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : values)
        for (int b = 0; b < 4; b++)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
    return bytes;
}

class Instances : public HostTest {
public:
    // Installs menutype0 as `name` with VersionInfo major.minor; `saveEvents`
    // changes the data without changing the number. A new last-write time.
    void InstallVersion(const wchar_t* name, uint32_t major, uint32_t minor,
                        bool saveEvents = false) {
        std::wstring path = PluginsFolder() + name + L".dll";
        CopyFixture(L"menutype0", path);
        ASSERT_TRUE(ReplaceResource(path, L"VERSIONINFO", Words({major, minor})));
        if (saveEvents) {
            ASSERT_TRUE(ReplaceResource(path, L"SAVEEVENTS", Words({1})));
        }
        // The offset grows with each install: 10 seconds, then 20, then 30. A reinstall of the
        // same fixture therefore gets a different offset from the one before.
        Touch(path, ++stamp * 10);
    }
    // Switches to another computer: its own program and local folders.
    void Computer(const std::wstring& id) {
        // Only the program and local folders change. The roaming folder, and with it Plugin.dat,
        // stays shared, which is how a version recorded on one computer shows up on another.
        environment.programFolder = temp.PathOf(L"Program") + id + L"\\";
        environment.localFolder = temp.PathOf(L"Local") + id + L"\\";
        CreateDirectoryW(environment.programFolder.c_str(), nullptr);
        CreateDirectoryW(PluginsFolder().c_str(), nullptr);
    }
    // Formats each version as major.minor, "x", the use count, and "*" for this computer's local
    // version. "1.0x2*" is version 1.0 with use count 2, in use here.
    static std::vector<std::string> Versions(CPluginInstance* p) {
        std::vector<std::string> out;
        for (int i = 0; i < p->GetVersions()._GetCount(); i++) {
            CPluginData* v = p->GetVersions()[i];
            out.push_back(std::to_string(v->versionMajor) + "." + std::to_string(v->versionMinor) +
                          "x" + std::to_string(v->useCount) +
                          (v == p->GetLocalVersion() ? "*" : ""));
        }
        return out;
    }
    int stamp = 0;
    // Set once StartHandler returns. Hooks registered before the handler exists reach it through
    // this pointer.
    CPluginHandler* handler_ = nullptr;
};

using V = std::vector<std::string>;

TEST_F(Instances, TwoComputersShareVersions) {
    Computer(L"A");
    InstallVersion(L"Tool", 1, 0);
    // The handler is dropped at once, yet B later sees use count 2. So this start alone records
    // A's use of 1.0 in the shared database.
    StartHandler();
    Computer(L"B");
    InstallVersion(L"Tool", 1, 0);
    {
        auto b = StartHandler();
        EXPECT_EQ(V({"1.0x2*"}), Versions(Plugin(*b, L"Tool")));
    }
    Computer(L"A");
    // After A moves to 1.1, version 1.0 keeps only B's use. Each version now has count 1, and A's
    // local version is 1.1.
    InstallVersion(L"Tool", 1, 1);
    {
        auto a = StartHandler();
        EXPECT_EQ(V({"1.0x1", "1.1x1*"}), Versions(Plugin(*a, L"Tool")));
    }
    Computer(L"B");
    // B, still on 1.0, sees the same two versions, with its own local marker on 1.0.
    auto b = StartHandler();
    EXPECT_EQ(V({"1.0x1*", "1.1x1"}), Versions(Plugin(*b, L"Tool")));
}

TEST_F(Instances, VersionsAreOrderedByNumber) {
    // Three computers keep 1.10, 1.2 and then 1.5 in use.
    const std::pair<const wchar_t*, std::pair<uint32_t, uint32_t>> computers[] = {
        {L"A", {1, 10}}, {L"B", {1, 2}}, {L"C", {1, 5}}};
    for (const auto& c : computers) {
        Computer(c.first);
        InstallVersion(L"Tool", c.second.first, c.second.second);
        StartHandler();
    }
    // This starts a second handler on computer C. Versions are listed by numeric minor, so 1.10
    // comes last, where text order would put it first.
    auto c = StartHandler();
    EXPECT_EQ(V({"1.2x1", "1.5x1*", "1.10x1"}), Versions(Plugin(*c, L"Tool")));
}

TEST_F(Instances, SameNumberWithOtherData) {
    // Used on this computer only: the rebuilt library replaces the version
    // and its keys go.
    Computer(L"A");
    InstallVersion(L"Tool", 1, 0);
    {
        auto a = StartHandler();
        CPluginInstance* tool = Plugin(*a, L"Tool");
        tlib::TStringMap<CShortcutKey> keys;
        keys.Set(tlib::TString(), CShortcutKey(false, 'K'));
        // Key changes in these tests are always made inside a CPluginUpdateBlock. The block ends
        // before the handler is dropped.
        CPluginUpdateBlock block(*a);
        a->SetShortcutKeyMap(tool->GetLocalVersion(), keys);
    }
    // The version number is still 1.0, but the SAVEEVENTS data now differs from what was recorded
    // for that version.
    InstallVersion(L"Tool", 1, 0, true);
    {
        auto a = StartHandler();
        CPluginInstance* tool = Plugin(*a, L"Tool");
        ASSERT_TRUE(tool->IsValid());
        EXPECT_TRUE(tool->GetLocalVersion()->saveEvents);
        EXPECT_EQ(0, tool->GetLocalVersion()->GetShortcutKeyMap()._GetCount());
    }
    // Used by a second computer as well: reason 20.
    Computer(L"B");
    InstallVersion(L"Tool", 1, 0, true);
    // B records its use of the save-events build and then goes back to the build without it. A
    // still counts on the shared 1.0, so the handler keeps that version and marks the plug-in
    // invalid instead of replacing it. B's use is dropped, leaving count 1 with no local marker.
    StartHandler();
    InstallVersion(L"Tool", 1, 0, false);
    auto b = StartHandler();
    CPluginInstance* tool = Plugin(*b, L"Tool");
    ASSERT_TRUE(tool->IsInvalid());
    EXPECT_EQ(20u, tool->GetInvalidReason());
    EXPECT_EQ(V({"1.0x1"}), Versions(tool));
    EXPECT_TRUE(InvariantsHold(*b));
}

TEST_F(Instances, ACaptionChangeIsNoChange) {
    Install(L"good03menu", L"Tool");
    auto handler = StartHandler();
    std::wstring path = PluginsFolder() + L"Tool.dll";
    // Same structure, the first caption from another string.
    std::vector<SMenuSpec> menu = {
        {L"",
         {{MENU_ITEM_COMMAND, L"Cmd", "", L"", 0},
          {MENU_ITEM_SEPARATOR, L"", "", L"", 0},
          {MENU_ITEM_CHECK, L"Chk", "", L"", 1},
          {MENU_ITEM_SUBMENU, L"Sub", "", L"More", 0},
          {MENU_ITEM_RADIO, L"R1", "", L"", 1}}},
        {L"More", {{MENU_ITEM_RADIO, L"R2", "", L"", 0}, {MENU_ITEM_RADIO, L"R3", "", L"", 1}}}};
    // The re-encoded menu keeps every item's kind, order and nesting. Only the source of the first
    // caption differs.
    ASSERT_TRUE(ReplaceResource(path, L"MENUDATA", EncodeMenu(menu, true, 15)));
    Touch(path);
    // The refresh reports no change. The loaded menu keeps "&Command" rather than taking the
    // spec's "Cmd".
    EXPECT_FALSE(handler->DoRefresh(false));
    EXPECT_EQ("&Command", Plugin(*handler, L"Tool")->GetMenu()->GetTopMenu()->GetItem(0)->caption);
}

TEST_F(Instances, ClickOnALibraryThatIsGoneOrReplaced) {
    Install(L"good03menu", L"Gone");
    Install(L"good03menu", L"Replaced");
    auto handler = StartHandler();
    Uninstall(L"Gone");
    // A command on a deleted library reports PLUGIN_GONE and drops the plug-in from the handler.
    // The lookup that follows therefore gives null.
    EXPECT_EQ(PLUGIN_GONE, Plugin(*handler, L"Gone")->MenuCommand(nullptr));
    EXPECT_FALSE(Plugin(*handler, L"Gone"));
    Install(L"menutype0", L"Replaced");
    // Replacing the file with another fixture answers PLUGIN_CHANGED without reaching the plug-in.
    // Only the next click is delivered.
    EXPECT_EQ(PLUGIN_CHANGED, Plugin(*handler, L"Replaced")->MenuCommand(nullptr));
    EXPECT_EQ(0, factory.Count("Replaced", "MenuCommand"));
    EXPECT_EQ(PLUGIN_DONE, Plugin(*handler, L"Replaced")->MenuCommand(nullptr));
    EXPECT_EQ(1, factory.Count("Replaced", "MenuCommand"));
    EXPECT_TRUE(InvariantsHold(*handler));
}

TEST_F(Instances, ZeroArchitectureLoadsThroughItsNewHandle) {
    Install(L"arch00", L"Zero");
    auto handler = StartHandler();
    CPluginInstance* zero = Plugin(*handler, L"Zero");
    ASSERT_EQ(PLUGIN_DONE, zero->MenuCommand(nullptr));
    ASSERT_TRUE(zero->IsLoaded());
    std::wstring path = PluginsFolder() + L"Zero.dll";
    // The instance's module must be the one the loader holds for that path. A single Unload must
    // then free it completely.
    EXPECT_EQ(zero->GetModule(), GetModuleHandleW(path.c_str()));
    EXPECT_FALSE(zero->Unload());
    EXPECT_FALSE(GetModuleHandleW(path.c_str())) << "loaded once, freed once";
}

TEST_F(Instances, InitialiseFailureKeepsTheVersion) {
    for (uint32_t reason : {5u, 22u}) {
        SCOPED_TRACE(reason);
        // Both databases are cleared each pass, so the second reason starts from a fresh install
        // rather than from the state the first pass left.
        RemoveTree(environment.roamingFolder);
        RemoveTree(environment.localFolder);
        Install(L"good03menu", L"Tool");
        factory.failing = {"Tool:Initialise"};
        factory.initialiseReason = reason;
        auto handler = StartHandler();
        CPluginInstance* tool = Plugin(*handler, L"Tool");
        // The plug-in is first loaded by this command, so the Initialise failure surfaces here.
        EXPECT_EQ(PLUGIN_FAILED, tool->MenuCommand(nullptr));
        ASSERT_TRUE(tool->IsInvalid());
        EXPECT_EQ(reason, tool->GetInvalidReason());
        EXPECT_FALSE(tool->GetEnabledFlag());
        // The version stays listed with use count 0. Zero live interfaces shows that the failed
        // interface was deleted.
        EXPECT_EQ(V({"1.2x0"}), Versions(tool));
        EXPECT_EQ(0, factory.live);
        EXPECT_TRUE(InvariantsHold(*handler));
    }
}

TEST_F(Instances, UnloadStopsAtTheFirstFailingDocument) {
    Install(L"good03menu", L"Tool");
    auto handler = StartHandler();
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    ASSERT_EQ(PLUGIN_DONE, tool->MenuCommand(nullptr));
    for (int i = 1; i <= 3; i++)
        environment.documents.Add(reinterpret_cast<CDocument*>(static_cast<uintptr_t>(i * 16)));
    int deletes = 0;
    // Only the second DocumentDelete fails. Unload then reports true, skips the third document and
    // Close, and still releases the module.
    factory.failWhen = [&](const std::string&, const std::string& call) {
        return call == "DocumentDelete" && ++deletes == 2;
    };
    EXPECT_TRUE(tool->Unload());
    EXPECT_EQ(2, factory.Count("Tool", "DocumentDelete"));
    EXPECT_EQ(0, factory.Count("Tool", "Close"));
    EXPECT_FALSE(tool->HasModule());
    EXPECT_EQ(22u, tool->GetInvalidReason());
    EXPECT_EQ(0, factory.live);
}

TEST_F(Instances, RuntimeErrorKeepsVersionAndKeysUntilTheLibraryGoes) {
    Install(L"good03menu", L"Tool");
    {
        auto handler = StartHandler();
        CPluginInstance* tool = Plugin(*handler, L"Tool");
        tlib::TStringMap<CShortcutKey> keys;
        keys.Set(T(L"Cmd"), CShortcutKey(true, 'K'));
        {
            CPluginUpdateBlock block(*handler);
            handler->SetShortcutKeyMap(tool->GetLocalVersion(), keys);
        }
        // A run-time failure invalidates the plug-in but keeps its version, at use count 0,
        // together with its Cmd key.
        factory.failing = {"Tool:MenuItemClick"};
        EXPECT_EQ(PLUGIN_FAILED, tool->MenuItemClick(nullptr, T(L"Cmd")));
        EXPECT_EQ(22u, tool->GetInvalidReason());
        EXPECT_EQ(V({"1.2x0"}), Versions(tool));
        EXPECT_EQ(1, tool->GetVersions()[0]->GetShortcutKeyMap()._GetCount());
        EXPECT_TRUE(InvariantsHold(*handler));
        // Saving the list lets the next handler start with the plug-in already invalid.
        handler->SavePluginList();
    }
    factory.failing.clear();
    // Started without a scan, the saved invalid state holds until a forced Refresh. That refresh
    // revalidates the plug-in, restores the use count and brings the key back.
    auto handler = StartHandler(false);
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    ASSERT_TRUE(tool && tool->IsInvalid());
    {
        CPluginUpdateBlock block(*handler);
        handler->Refresh(true);
    }
    ASSERT_TRUE(tool->IsValid());
    EXPECT_EQ(V({"1.2x1*"}), Versions(tool));
    tlib::TStringMap<CShortcutKey> keys = tool->GetMenuShortcutKeyMap();
    ASSERT_TRUE(keys.HasKey(T(L"Cmd")));
    EXPECT_TRUE(keys[T(L"Cmd")] == CShortcutKey(true, 'K'));

    // Only removing the library makes a refresh report a change and drop the plug-in.
    Uninstall(L"Tool");
    EXPECT_TRUE(handler->DoRefresh(false));
    EXPECT_FALSE(Plugin(*handler, L"Tool"));
}

TEST_F(Instances, LibraryThatCannotBeLoadedStaysInstalled) {
    // usesdep.dll imports from dep.dll, which is not where the loader looks.
    Install(L"menutype0", L"First");
    Install(L"usesdep", L"Uses");
    auto handler = StartHandler();
    CPluginInstance* uses = Plugin(*handler, L"Uses");
    ASSERT_TRUE(uses->IsEnabled());
    tlib::TStringMap<CShortcutKey> keys;
    keys.Set(tlib::TString(), CShortcutKey(false, false, 7));
    {
        CPluginUpdateBlock block(*handler);
        handler->SetShortcutKeyMap(uses->GetLocalVersion(), keys);
    }
    // The position is taken before the failed load, to show below that the failure leaves the
    // plug-in in place.
    int place = handler->GetPluginOrder().IndexOf(uses);

    EXPECT_EQ(PLUGIN_FAILED, uses->MenuCommand(nullptr));
    ASSERT_TRUE(uses->IsInvalid());
    EXPECT_EQ(0u, uses->GetInvalidReason());
    EXPECT_TRUE(handler->GetLocalPlugins().HasKey(T(L"Uses")));
    EXPECT_EQ(place, handler->GetPluginOrder().IndexOf(uses));
    EXPECT_EQ(V({"0.0x0"}), Versions(uses));
    EXPECT_TRUE(InvariantsHold(*handler));

    // The dependency comes back: a forced refresh makes it valid again with
    // its keys and its enabled choice.
    CTempFolder depFolder;
    CopyFixture(L"dep", depFolder.PathOf(L"dep.dll"));
    // The process-wide DLL search directory makes the dependency findable. It is reset after the
    // unload so later tests are unaffected.
    SetDllDirectoryW(depFolder.PathOf().c_str());
    {
        CPluginUpdateBlock block(*handler);
        handler->Refresh(true);
    }
    ASSERT_TRUE(uses->IsValid());
    EXPECT_EQ(V({"0.0x1*"}), Versions(uses));
    EXPECT_TRUE(uses->IsEnabled());
    EXPECT_EQ(1, uses->GetMenuShortcutKeyMap()._GetCount());
    EXPECT_EQ(PLUGIN_DONE, uses->MenuCommand(nullptr));
    ASSERT_TRUE(uses->Unload() == false);
    SetDllDirectoryW(nullptr);

    // Wine may keep the image of a library whose load once failed mapped,
    // so the file is moved away rather than deleted.
    ASSERT_TRUE(MoveFileW((PluginsFolder() + L"Uses.dll").c_str(),
                          (PluginsFolder() + L"Uses.gone").c_str()));
    EXPECT_EQ(PLUGIN_GONE, uses->MenuCommand(nullptr));
    EXPECT_FALSE(Plugin(*handler, L"Uses"));
}

TEST_F(Instances, NoUnloadUnderALiveCall) {
    Install(L"good03menu", L"Tool");
    auto handler = StartHandler();
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    environment.documents.Add(reinterpret_cast<CDocument*>(uintptr_t(16)));
    std::wstring path = PluginsFolder() + L"Tool.dll";
    bool ran = false;
    // MenuItemClick is set to fail. A zero count for it below therefore shows that the nested
    // click never reached the plug-in.
    factory.failing = {"Tool:MenuItemClick"};
    factory.inside = [&](const std::string&, const std::string& call) {
        if (call != "MenuCommand" || ran)
            return;
        ran = true;
        // A nested message loop: Unload pressed in the information dialog,
        // another click, then Enabled unchecked.
        {
            CPluginUpdateBlock block(*handler);
            // Discover returns false while MenuCommand is still running, and nothing is closed
            // until that call returns.
            EXPECT_FALSE(handler->Discover(tool));
        }
        EXPECT_EQ(PLUGIN_DONE, tool->MenuItemClick(nullptr, T(L"Cmd")));
        {
            CPluginUpdateBlock block(*handler);
            handler->SetPluginEnabled(tool, false);
        }
        EXPECT_TRUE(GetModuleHandleW(path.c_str()));
        EXPECT_EQ(0, factory.Count("Tool", "Close"));
    };
    // Once the outer call returns, the deferred unload runs once: one DocumentDelete for the one
    // document, then one Close, and the library is freed.
    EXPECT_EQ(PLUGIN_DONE, tool->MenuCommand(nullptr));
    EXPECT_TRUE(ran);
    EXPECT_EQ(0, factory.Count("Tool", "MenuItemClick"));
    EXPECT_EQ(1, factory.Count("Tool", "Close"));
    EXPECT_EQ(1, factory.Count("Tool", "DocumentDelete"));
    EXPECT_FALSE(GetModuleHandleW(path.c_str()));
    EXPECT_FALSE(tool->IsEnabled());
    EXPECT_TRUE(InvariantsHold(*handler));

    // A hold standing for a background operation.
    factory.inside = nullptr;
    {
        CPluginUpdateBlock block(*handler);
        handler->SetPluginEnabled(tool, true);
    }
    ASSERT_EQ(PLUGIN_DONE, tool->MenuCommand(nullptr));
    // The hold keeps the library loaded through the disable. Releasing it performs the postponed
    // Close.
    tool->Hold();
    {
        CPluginUpdateBlock block(*handler);
        handler->SetPluginEnabled(tool, false);
    }
    EXPECT_TRUE(GetModuleHandleW(path.c_str()));
    EXPECT_EQ(1, factory.Count("Tool", "Close"));
    tool->ReleaseHold();
    EXPECT_EQ(2, factory.Count("Tool", "Close"));
    EXPECT_FALSE(GetModuleHandleW(path.c_str()));
}

TEST_F(Instances, UnloadPressedWhileLoadingLeavesNoCallBehind) {
    // Initialise pumps messages, and Unload is pressed meanwhile: the load
    // succeeds, the pending unload runs as Initialise returns, and the
    // click and the document calls that follow never reach a plug-in whose
    // interface is gone.
    Install(L"good03menu", L"Tool");
    // The hook is registered before the handler exists, so it reaches it through handler_.
    // Initialise runs only at the first MenuCommand, after handler_ is set.
    factory.inside = [&](const std::string&, const std::string& call) {
        if (call == "Initialise") {
            CPluginUpdateBlock block(*handler_);
            EXPECT_FALSE(handler_->Discover(Plugin(*handler_, L"Tool")));
        }
    };
    auto handler = StartHandler();
    handler_ = handler.get();
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    EXPECT_EQ(PLUGIN_DONE, tool->MenuCommand(nullptr));
    EXPECT_EQ(1, factory.Count("Tool", "Close"));
    // The command itself is never delivered, because the pending unload closed the interface
    // first.
    EXPECT_EQ(0, factory.Count("Tool", "MenuCommand"));
    EXPECT_FALSE(tool->HasModule());
    EXPECT_EQ(0, factory.live);
    EXPECT_TRUE(InvariantsHold(*handler));
}

TEST_F(Instances, FailedDeferredCloseDisablesThePlugin) {
    Install(L"good03menu", L"Tool");
    auto handler = StartHandler();
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    // Close is set to fail. The unload deferred until MenuCommand returns therefore leaves the
    // module released and the plug-in invalid.
    factory.failing = {"Tool:Close"};
    factory.inside = [&](const std::string&, const std::string& call) {
        if (call == "MenuCommand") {
            CPluginUpdateBlock block(*handler);
            handler->Discover(tool);
        }
    };
    EXPECT_EQ(PLUGIN_DONE, tool->MenuCommand(nullptr));
    EXPECT_FALSE(tool->HasModule());
    ASSERT_TRUE(tool->IsInvalid());
    EXPECT_EQ(22u, tool->GetInvalidReason());
    EXPECT_TRUE(InvariantsHold(*handler));
    // After the failed close, the handler's DocumentDelete returns false.
    EXPECT_FALSE(handler->DocumentDelete(nullptr));
}

} // namespace
