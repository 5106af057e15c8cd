// The folder scan in a real temporary program folder.
#include "HostFixture.h"

#include "framework/Exception.h"

#include <algorithm>

namespace {

// The real file system with the listing reversed, or failing.
class CTestFileSystem : public CPluginFileSystem {
public:
    // When set, ListFolder hands back the real listing in reverse order, so every layout is
    // checked against both entry orders and the scan's result must not depend on the order the
    // file system returns.
    bool reverse = false;
    // Nonzero makes ListFolder return this code at once, without reading the real folder or
    // filling entries; zero lets the real listing run.
    DWORD listError = 0;
    DWORD ListFolder(const tlib::TString& folder, std::vector<SFolderEntry>& entries) override {
        if (listError)
            return listError;
        // The real listing's error is passed on unchanged even when reversing, so reversal only
        // reorders whatever entries came back.
        DWORD error = CPluginFileSystem::ListFolder(folder, entries);
        if (reverse)
            std::reverse(entries.begin(), entries.end());
        return error;
    }
};

// Marks an expected pair whose plug-in must be valid and enabled rather than carry an invalid
// reason; all bits set keeps it apart from every reason number the rows use.
const uint32_t VALID = 0xFFFFFFFF;

class Discovery : public HostTest {};

// Each row lays out the plug-ins folder. The scan must then give exactly the listed plug-ins in
// the listed states, both with the plain listing and with the reversed one.
TEST_F(Discovery, LayoutsGiveTheirPlugins) {
    struct SRow {
        const char* what;
        std::function<void(Discovery&)> lay;
        // The number of pairs must equal the number of local plug-ins, so an empty list means the
        // scan found nothing.
        std::vector<std::pair<std::wstring, uint32_t>> expected; // name, reason or VALID
    };
    const SRow rows[] = {
        {"file form", [](Discovery& t) { t.Install(L"good03menu", L"Tool"); }, {{L"Tool", VALID}}},
        {"folder form",
         [](Discovery& t) { t.Install(L"good03menu", L"Tool", true); },
         {{L"Tool", VALID}}},
        {"both forms",
         [](Discovery& t) {
             // The same library as Tool.dll and as Tool\Tool.dll: the row expects one plug-in
             // Tool, invalid with reason 18, and not two entries.
             t.Install(L"good03menu", L"Tool");
             t.Install(L"good03menu", L"Tool", true);
         },
         {{L"Tool", 18}}},
        {"folder without its library",
         [](Discovery& t) { CreateDirectoryW((t.PluginsFolder() + L"Tool").c_str(), nullptr); },
         {{L"Tool", 21}}},
        {"other files",
         [](Discovery& t) {
             // A non-library file is passed over, while the upper-case .DLL extension still counts
             // as a library, so Other is the one plug-in.
             WriteBytes(t.PluginsFolder() + L"Readme.txt", {'h', 'i'});
             CopyFixture(L"menutype0", t.PluginsFolder() + L"Other.DLL");
         },
         {{L"Other", VALID}}},
        {"a directory named x.dll",
         [](Discovery& t) {
             // A directory named x.dll is taken as the folder form of plug-in "x.dll", whose
             // library inside is x.dll.dll; it is not read as a library file itself.
             CreateDirectoryW((t.PluginsFolder() + L"x.dll").c_str(), nullptr);
             CopyFixture(L"menutype0", t.PluginsFolder() + L"x.dll\\x.dll.dll");
         },
         {{L"x.dll", VALID}}},
        {"a bad library beside a good one",
         [](Discovery& t) {
             // One bad library must not stop the scan: Good stays valid and enabled, and Bad is
             // kept with reason 8.
             t.Install(L"good03menu", L"Good");
             t.Install(L"nomenudata", L"Bad");
         },
         {{L"Good", VALID}, {L"Bad", 8}}},
        {"empty folder", [](Discovery&) {}, {}},
        {"missing folder", [](Discovery& t) { RemoveDirectoryW(t.PluginsFolder().c_str()); }, {}},
    };
    for (const SRow& row : rows) {
        for (bool reverse : {false, true}) {
            // Everything is rebuilt before each pass, including the roaming and local folders, so
            // nothing the previous handler saved carries over into this scan.
            RemoveTree(PluginsFolder());
            CreateDirectoryW(PluginsFolder().c_str(), nullptr);
            RemoveTree(environment.roamingFolder);
            RemoveTree(environment.localFolder);
            // In the "missing folder" row this deletes the plug-ins folder just created, so the
            // scan meets an absent folder and must find no plug-ins without failing.
            row.lay(*this);
            CTestFileSystem fs;
            fs.reverse = reverse;
            // The handler lists the folder through fs, which is how the reversal reaches the scan.
            std::unique_ptr<CPluginHandler> handler = StartHandler(true, true, &fs);
            SCOPED_TRACE(std::string(row.what) + (reverse ? " (reversed)" : ""));
            EXPECT_EQ(static_cast<int>(row.expected.size()),
                      handler->GetLocalPlugins()._GetCount());
            for (const auto& e : row.expected) {
                CPluginInstance* p = Plugin(*handler, e.first.c_str());
                // ASSERT_TRUE returns from the whole test, so a missing plug-in ends every later
                // row and pass too.
                ASSERT_TRUE(p) << Narrow(T(e.first));
                if (e.second == VALID) {
                    EXPECT_TRUE(p->IsValid() && p->IsEnabled()) << Narrow(T(e.first));
                } else {
                    ASSERT_TRUE(p->IsInvalid());
                    EXPECT_EQ(e.second, p->GetInvalidReason());
                }
            }
            // With the folder unchanged since the start, a second unforced scan must report no
            // change, so the first scan must have stored all it compares.
            EXPECT_TRUE(InvariantsHold(*handler));
            EXPECT_FALSE(handler->DoRefresh(false)) << "a second scan reports no change";
        }
    }
}

// Every malformed fixture is installed beside two good libraries; the start must not throw, and
// each bad one must be kept with its own reason.
TEST_F(Discovery, EveryBadLibraryBesideTwoGoodOnes) {
    const std::pair<const wchar_t*, uint32_t> bad[] = {
        {L"noresource", 1}, {L"pvshort", 2},    {L"pvempty", 2},    {L"noname", 3},
        {L"emptyname", 3},  {L"itemempty", 4},  {L"itemnull", 4},   {L"arch01", 6},
        {L"arch10", 6},     {L"nomenutype", 7}, {L"nomenudata", 8},
    };
    // Each fixture is installed under its own name, so the plug-in's name leads back to its
    // expected reason.
    for (const auto& b : bad)
        Install(b.first, b.first);
    // A file that is not a PE image and an empty file are still listed as plug-ins; the loop below
    // expects GetInvalidReason to be 0 for both, unlike the numbered reasons of the fixtures.
    WriteBytes(PluginsFolder() + L"text.dll", {'n', 'o', 't', ' ', 'P', 'E'});
    WriteBytes(PluginsFolder() + L"empty.dll", {});
    Install(L"good03menu", L"GoodMenu");
    Install(L"arch00", L"GoodZero");
    std::unique_ptr<CPluginHandler> handler;
    ASSERT_NO_THROW(handler = StartHandler());
    for (const auto& b : bad) {
        CPluginInstance* p = Plugin(*handler, b.first);
        ASSERT_TRUE(p && p->IsInvalid()) << Narrow(T(b.first));
        EXPECT_EQ(b.second, p->GetInvalidReason()) << Narrow(T(b.first));
    }
    for (const wchar_t* name : {L"text", L"empty"})
        EXPECT_EQ(0u, Plugin(*handler, name)->GetInvalidReason()) << Narrow(T(name));
    EXPECT_TRUE(Plugin(*handler, L"GoodMenu")->IsEnabled());
    EXPECT_TRUE(Plugin(*handler, L"GoodZero")->IsEnabled());
    // GoodZero's menu name is read from the arch00 library, so the good neighbours are examined
    // fully even beside the bad ones.
    EXPECT_EQ("Zero Plug-in", Plugin(*handler, L"GoodZero")->GetMenuName());
    EXPECT_TRUE(InvariantsHold(*handler));
}

TEST_F(Discovery, FolderFormPathAndDirectory) {
    Install(L"good03menu", L"Tool", true);
    auto handler = StartHandler();
    CPluginInstance* p = Plugin(*handler, L"Tool");
    ASSERT_TRUE(p && p->HasLocalVersion());
    EXPECT_TRUE(p->GetLocalVersion()->folderForm);
    // The folder-form plug-in's directory is its own subfolder with a trailing backslash, not the
    // plug-ins folder.
    EXPECT_EQ(Narrow(T(PluginsFolder() + L"Tool\\")), Narrow(p->GetPluginDirectory()));
}

// One handler follows a single plug-in through a new time, a move between forms and removal; the
// pointer tool must stay the same instance until the last step.
TEST_F(Discovery, NewChangedMovedAndVanishedLibraries) {
    Install(L"good03menu", L"Tool");
    auto handler = StartHandler();
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    ASSERT_TRUE(tool && tool->IsEnabled());

    // A new time with the same data: examined, nothing changes but the time.
    Touch(PluginsFolder() + L"Tool.dll");
    // Only the time changed, so the refresh reports no change; the stored time is still brought up
    // to the file's new one, as checked next.
    EXPECT_FALSE(handler->DoRefresh(false));
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExW((PluginsFolder() + L"Tool.dll").c_str(), GetFileExInfoStandard, &data);
    FILETIME stored = tool->GetLastWrite();
    EXPECT_EQ(0, CompareFileTime(&data.ftLastWriteTime, &stored));

    // Moved from the file form to the folder form, keeping its time.
    CreateDirectoryW((PluginsFolder() + L"Tool").c_str(), nullptr);
    // MoveFileW keeps the last-write time, so only the form differs; the refresh must still see it
    // as a change and switch folderForm.
    ASSERT_TRUE(MoveFileW((PluginsFolder() + L"Tool.dll").c_str(),
                          (PluginsFolder() + L"Tool\\Tool.dll").c_str()));
    EXPECT_TRUE(handler->DoRefresh(false));
    ASSERT_TRUE(tool->HasLocalVersion());
    EXPECT_TRUE(tool->GetLocalVersion()->folderForm);
    // The move keeps the plug-in enabled: the user's choice belongs to the plug-in, not to one
    // path.
    EXPECT_TRUE(tool->IsEnabled());

    // Vanished: this computer gives it up; with no version left it goes.
    Uninstall(L"Tool");
    // With its only version gone from this computer, the plug-in is dropped altogether and the
    // refresh reports a change.
    EXPECT_TRUE(handler->DoRefresh(false));
    EXPECT_FALSE(Plugin(*handler, L"Tool"));
    EXPECT_TRUE(InvariantsHold(*handler));
}

// An unforced refresh skips libraries whose times are unchanged; a forced one examines the invalid
// plug-ins again but leaves the valid ones as they were.
TEST_F(Discovery, ForceExaminesOnlyInvalidPlugins) {
    Install(L"nomenudata", L"Bad");
    Install(L"menutype0", L"Good");
    auto handler = StartHandler();
    ASSERT_TRUE(Plugin(*handler, L"Bad")->IsInvalid());
    // Both libraries change content but keep their times.
    auto swap = [&](const wchar_t* name, const wchar_t* fixture) {
        // The library's content is replaced and its old last-write time put back, so the time
        // comparison cannot see the change.
        std::wstring path = PluginsFolder() + name + L".dll";
        WIN32_FILE_ATTRIBUTE_DATA before;
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before);
        CopyFixture(fixture, path);
        // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs; the null creation and access
        // times leave those two untouched.
        HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime);
        CloseHandle(file);
    };
    swap(L"Bad", L"good03menu");
    swap(L"Good", L"good03menu");
    // Times unchanged and no force: neither library is examined, so Bad stays invalid.
    EXPECT_FALSE(handler->DoRefresh(false));
    EXPECT_TRUE(Plugin(*handler, L"Bad")->IsInvalid());
    // Forced: Bad is examined again and now reads as the good library.
    EXPECT_TRUE(handler->DoRefresh(true));
    EXPECT_TRUE(Plugin(*handler, L"Bad")->IsValid());
    // The valid one was not examined: it still describes the old library.
    EXPECT_EQ("One Command", Plugin(*handler, L"Good")->GetMenuName());
}

// Two computers share one roaming folder: B must adopt what A saved there and match it with its
// own copy of the library later.
TEST_F(Discovery, AnotherComputersPluginIsAdopted) {
    Install(L"good03menu", L"Tool");
    StartHandler(); // computer A saves Plugin.dat
    // Computer B: its own program and local folders, the same roaming one.
    environment.programFolder = temp.PathOf(L"ProgramB\\");
    environment.localFolder = temp.PathOf(L"LocalB\\");
    CreateDirectoryW(environment.programFolder.c_str(), nullptr);
    // PluginsFolder() is called after programFolder changes, so this creates B's plug-ins folder.
    CreateDirectoryW(PluginsFolder().c_str(), nullptr);
    Install(L"menutype0", L"Other");
    auto b = StartHandler();
    CPluginInstance* tool = Plugin(*b, L"Tool");
    ASSERT_TRUE(tool);
    // B knows Tool only from the roaming data: it is not local and has one version used once.
    EXPECT_FALSE(tool->IsLocal());
    EXPECT_EQ(1u, tool->GetVersions()[0]->useCount);

    // The same library now appears on B too.
    Install(L"good03menu", L"Tool");
    EXPECT_TRUE(b->DoRefresh(false));
    ASSERT_TRUE(tool->HasLocalVersion());
    // The refresh matches B's library to the version A saved instead of adding another: its
    // useCount goes from 1 to 2 and the version count stays 1.
    EXPECT_EQ(2u, tool->GetLocalVersion()->useCount);
    EXPECT_EQ(1, tool->GetVersions()._GetCount());
    EXPECT_TRUE(InvariantsHold(*b));
}

TEST_F(Discovery, LoadedPluginWhoseLibraryWasReplacedIsUnloadedFirst) {
    Install(L"good03menu", L"Tool");
    auto handler = StartHandler();
    CPluginInstance* tool = Plugin(*handler, L"Tool");
    // The menu command loads the library, so the refresh below meets a loaded plug-in.
    ASSERT_EQ(PLUGIN_DONE, tool->MenuCommand(nullptr));
    ASSERT_TRUE(tool->IsLoaded());
    // Windows and Wine let a loaded library be renamed.
    ASSERT_TRUE(MoveFileW((PluginsFolder() + L"Tool.dll").c_str(),
                          (PluginsFolder() + L"Tool.old").c_str()));
    // A different library now sits at Tool.dll, touched so the refresh sees it as changed.
    Install(L"menutype0", L"Tool");
    Touch(PluginsFolder() + L"Tool.dll", 100);
    EXPECT_TRUE(handler->DoRefresh(false));
    // The old module is released, with Close called exactly once, before the new library is read;
    // the menu name now comes from menutype0.
    EXPECT_FALSE(tool->HasModule());
    EXPECT_EQ(1, factory.Count("Tool", "Close"));
    EXPECT_EQ("One Command", tool->GetMenuName());
    EXPECT_TRUE(InvariantsHold(*handler));
}

TEST_F(Discovery, ListingFailureForgetsNothingAndSavesNothing) {
    Install(L"good03menu", L"Tool");
    StartHandler();
    // The roaming file as the first start saved it, kept to prove later that a failed scan writes
    // nothing.
    std::vector<uint8_t> saved = ReadBytes(RoamingFile());
    ASSERT_FALSE(saved.empty());
    // The library is gone, so only a successful scan could drop Tool.
    Uninstall(L"Tool");

    CTestFileSystem fs;
    fs.listError = ERROR_ACCESS_DENIED;
    auto handler = StartHandler(true, true, &fs);
    // The start does not throw on the listing error; it is reported once and the start goes on.
    ASSERT_EQ(1u, environment.errors.size()) << "the scan's error is shown";
    // Tool survives from the saved data and still counts as local, because a failed listing cannot
    // show the library gone.
    ASSERT_TRUE(Plugin(*handler, L"Tool"));
    EXPECT_TRUE(Plugin(*handler, L"Tool")->IsLocal());
    // A refresh, unlike the start, throws on the listing error and leaves the plug-in as it was.
    EXPECT_THROW(handler->DoRefresh(false), fw::Exception);
    EXPECT_TRUE(Plugin(*handler, L"Tool")->IsLocal());
    EXPECT_EQ(saved, ReadBytes(RoamingFile()));

    fs.listError = ERROR_PATH_NOT_FOUND; // the folder really is gone
    // A missing folder is read as an empty one: the refresh succeeds, reports a change and drops
    // Tool.
    EXPECT_TRUE(handler->DoRefresh(false));
    EXPECT_FALSE(Plugin(*handler, L"Tool"));
}

} // namespace
