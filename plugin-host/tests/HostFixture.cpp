/*
 * Implements the fixture declared in HostFixture.h, giving each test a plug-in host built from
 * temporary folders. A fake environment serves folders and options and logs what the handler asks
 * for. A stub factory hands each plug-in an interface that logs every call in the factory's shared
 * list and fails on request. Tests set folders, options and failure rules first, then call
 * StartHandler, which writes two options, builds a CPluginHandler over the environment and
 * factory, and initialises it. InvariantsHold then cross-checks the handler's plug-in maps and
 * order.
 */
#include "HostFixture.h"

#include "framework/Exception.h"

namespace {

// Both data-folder look-ups go through here. An unavailable folder leaves `folder` untouched and
// returns false. Otherwise the directory is created on request and the path is handed back. The
// result of CreateDirectoryW is ignored, so an existing directory is no obstacle.
bool Folder(const std::wstring& path, bool available, bool create, tlib::TString& folder) {
    if (!available)
        return false;
    if (create)
        CreateDirectoryW(path.c_str(), nullptr);
    folder = T(path);
    return true;
}

// Each interface holds a reference to the factory, so the factory must outlive it. The factory's
// live count stays raised while the interface exists, which lets tests confirm that every
// interface was deleted.
class CStubInterface : public IPluginInterface {
public:
    CStubInterface(CStubFactory& factory, CPluginInstance* plugin, std::string name)
        : factory(factory), plugin(plugin), name(name) {
        factory.live++;
    }
    ~CStubInterface() override { factory.live--; }

    // As in every method here, true means the call failed. On failure the factory's
    // initialiseReason is written through `reason`; on success `reason` is left untouched.
    bool Initialise(HMODULE, uint32_t* reason) override {
        bool failed = Record("Initialise");
        if (failed)
            *reason = factory.initialiseReason;
        return failed;
    }
    bool Close() override { return Record("Close"); }
    void DocumentCreate(CDocument*) override { Record("DocumentCreate"); }
    bool DocumentDelete(CDocument*) override { return Record("DocumentDelete"); }
    bool DocumentReload(CDocument*) override { return Record("DocumentReload"); }
    // A successful call adds exactly one new save handler tagged with this plug-in. A failing call
    // adds none.
    bool GetSaveHandlers(CDocument*, tlib::TArray<ISaveHandler*>& handlers) override {
        if (Record("GetSaveHandlers"))
            return true;
        handlers.Add(new CStubSaveHandler(plugin, name));
        return false;
    }
    bool MenuCommand(CDocument*) override { return Record("MenuCommand"); }
    bool MenuItemClick(CDocument*, tlib::TString) override { return Record("MenuItemClick"); }
    bool CheckItemClick(CDocument*, tlib::TString, bool) override {
        return Record("CheckItemClick");
    }
    bool RadioItemClick(CDocument*, tlib::TString, tlib::TString) override {
        return Record("RadioItemClick");
    }

private:
    CStubFactory& factory;
    CPluginInstance* plugin;
    std::string name;

    // Every entry point goes through here in a fixed order. The call is logged first. The `inside`
    // hook then runs while the call is still in progress. Failure is decided last, by an exact
    // "plugin:call" entry in `failing` or by `failWhen`. For example, Tool's MenuCommand fails
    // when `failing` holds "Tool:MenuCommand".
    bool Record(const std::string& call) {
        factory.calls.push_back({name, call});
        if (factory.inside)
            factory.inside(name, call);
        return factory.failing.count(name + ":" + call) > 0 ||
               (factory.failWhen && factory.failWhen(name, call));
    }
};

} // namespace

// With folderLookupThrows set, both folder look-ups raise before touching any folder, so tests can
// drive the handler's exception path.
bool CFakeEnvironment::GetRoamingDataFolder(bool create, tlib::TString& folder) {
    if (folderLookupThrows)
        throw fw::Exception("CQBApp::GetDataDirectory() - SHGetSpecialFolderLocation() failed");
    return Folder(roamingFolder, roamingAvailable, create, folder);
}

bool CFakeEnvironment::GetLocalDataFolder(bool create, tlib::TString& folder) {
    if (folderLookupThrows)
        throw fw::Exception("CQBApp::GetDataDirectory() - SHGetSpecialFolderLocation() failed");
    return Folder(localFolder, localAvailable, create, folder);
}

// Every name asked for is logged, repeats included, so tests can see which settings were
// consulted. Names absent from `options` fall back to the caller's default.
bool CFakeEnvironment::GetBool(const char* name, bool defaultValue) {
    optionsRead.push_back(name);
    auto found = options.find(name);
    return found == options.end() ? defaultValue : found->second;
}

// The version argument is ignored. The plug-in's narrowed name becomes the key used in the call
// log and in the failing set.
IPluginInterface* CStubFactory::CreateInterface(CPluginInstance* plugin, const CPluginData*) {
    return new CStubInterface(*this, plugin, Narrow(plugin->GetName()));
}

// Counts entries that match both the plug-in and the call name. Each comparison adds 0 or 1.
int CStubFactory::Count(const std::string& plugin, const std::string& call) const {
    int n = 0;
    for (const SCall& c : calls)
        n += c.plugin == plugin && c.call == call;
    return n;
}

// Returns plug-in names in call order, one per call, so a plug-in called twice appears twice.
std::vector<std::string> CStubFactory::CallsOf(const std::string& call) const {
    std::vector<std::string> result;
    for (const SCall& c : calls)
        if (c.call == call)
            result.push_back(c.plugin);
    return result;
}

// Only the program folder and its Plug-ins folder are created here. The roaming and local folders
// appear only when WriteDatabase runs or a look-up asks for creation, so a test can start with no
// database at all.
HostTest::HostTest() {
    environment.programFolder = temp.PathOf(L"Program\\");
    environment.roamingFolder = temp.PathOf(L"Roaming\\");
    environment.localFolder = temp.PathOf(L"Local\\");
    CreateDirectoryW(environment.programFolder.c_str(), nullptr);
    CreateDirectoryW(PluginsFolder().c_str(), nullptr);
}

// File form puts name.dll directly in Plug-ins. Folder form uses a subfolder, so Tool becomes
// Plug-ins\Tool\Tool.dll.
void HostTest::Install(const std::wstring& fixture, const std::wstring& name, bool folderForm) {
    if (folderForm) {
        CreateDirectoryW((PluginsFolder() + name).c_str(), nullptr);
        CopyFixture(fixture, PluginsFolder() + name + L"\\" + name + L".dll");
    } else {
        CopyFixture(fixture, PluginsFolder() + name + L".dll");
    }
}

void HostTest::WriteDatabase(const std::vector<uint8_t>& plugins,
                             const std::vector<uint8_t>& list) {
    CreateDirectoryW(environment.roamingFolder.c_str(), nullptr);
    CreateDirectoryW(environment.localFolder.c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(RoamingFile(), plugins));
    ASSERT_TRUE(WriteBytes(LocalFile(), list));
}

// Removes both the file form and the folder form, so it undoes either kind of Install.
void HostTest::Uninstall(const std::wstring& name) {
    DeleteFileW((PluginsFolder() + name + L".dll").c_str());
    RemoveTree(PluginsFolder() + name);
}

// Opens the file only to change its times, sharing every access so it works on a library the test
// has already handed to the loader.
void HostTest::Touch(const std::wstring& path, int seconds) {
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES | GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    FILETIME time;
    GetFileTime(file, nullptr, nullptr, &time);
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    // FILETIME counts 100-nanosecond ticks, so 10 seconds adds 100,000,000. The ULARGE_INTEGER
    // carries any overflow between the two halves.
    value.QuadPart += static_cast<uint64_t>(seconds) * 10000000;
    time.dwLowDateTime = value.LowPart;
    time.dwHighDateTime = value.HighPart;
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// Builds a handler without initialising it, so a test can change state before calling Initialise.
std::unique_ptr<CPluginHandler> HostTest::NewHandler(IPluginFileSystem* fileSystem) {
    return std::unique_ptr<CPluginHandler>(new CPluginHandler(environment, factory, fileSystem));
}

// The options are written before the handler is built so that Initialise reads them. Each call
// overwrites them, so a later call with the defaults turns scanning and enabling of new plug-ins
// back on.
std::unique_ptr<CPluginHandler> HostTest::StartHandler(bool scan, bool enableNew,
                                                       IPluginFileSystem* fileSystem) {
    environment.options["PluginRefreshOnStartup"] = scan;
    environment.options["PluginsEnableNew"] = enableNew;
    std::unique_ptr<CPluginHandler> handler = NewHandler(fileSystem);
    handler->Initialise();
    return handler;
}

// Checks HasKey first, so an unknown name gives null instead of an entry looked up in the map.
CPluginInstance* HostTest::Plugin(CPluginHandler& handler, const wchar_t* name) {
    const tlib::TStringMap<CPluginInstance*>& all = handler.GetAllPlugins();
    return all.HasKey(T(name)) ? all[T(name)] : nullptr;
}

::testing::AssertionResult InvariantsHold(const CPluginHandler& handler) {
    const auto& all = handler.GetAllPlugins();
    const auto& local = handler.GetLocalPlugins();
    const auto& enabled = handler.GetEnabledPlugins();
    tlib::TFastArray<CPluginInstance*> order = handler.GetPluginOrder();
    tlib::TArray<tlib::TString> localNames = local.GetKeys();
    // Each local plug-in must be the same object as in the full map and appear exactly once in the
    // order. If it has a local version, that version needs a use count of at least 1. Only the
    // first broken rule is reported.
    for (int i = 0; i < localNames._GetCount(); i++) {
        CPluginInstance* p = local[localNames[i]];
        if (!all.HasKey(localNames[i]) || all[localNames[i]] != p)
            return ::testing::AssertionFailure() << Narrow(localNames[i]) << " local but not known";
        int seen = 0;
        for (int k = 0; k < order._GetCount(); k++)
            seen += order[k] == p;
        if (seen != 1)
            return ::testing::AssertionFailure()
                   << Narrow(localNames[i]) << " is " << seen << " times in the order";
        if (p->HasLocalVersion() && p->GetLocalVersion()->useCount < 1)
            return ::testing::AssertionFailure()
                   << Narrow(localNames[i]) << " local version unused";
        if (!p->IsLocal())
            return ::testing::AssertionFailure()
                   << Narrow(localNames[i]) << " in the local set but not local";
    }
    // Compares every pair in the order, so duplicates are caught even for plug-ins outside the
    // local set.
    for (int i = 0; i < order._GetCount(); i++)
        for (int k = i + 1; k < order._GetCount(); k++)
            if (order[i] == order[k])
                return ::testing::AssertionFailure() << "duplicate in the order";
    tlib::TArray<tlib::TString> names = all.GetKeys();
    // Checks each known plug-in both ways. Membership in the enabled set must match IsEnabled, and
    // membership in the local set must match IsLocal.
    for (int i = 0; i < names._GetCount(); i++) {
        CPluginInstance* p = all[names[i]];
        bool inSet = enabled.HasKey(names[i]) && enabled[names[i]] == p;
        if (inSet != p->IsEnabled())
            return ::testing::AssertionFailure() << Narrow(names[i]) << " enabled set out of step";
        if (p->IsLocal() != local.HasKey(names[i]))
            return ::testing::AssertionFailure() << Narrow(names[i]) << " local state out of step";
    }
    // Every enabled plug-in was matched above, so an enabled set larger than the full map must
    // hold names the map lacks.
    if (enabled._GetCount() > all._GetCount())
        return ::testing::AssertionFailure() << "enabled set holds unknown plug-ins";
    return ::testing::AssertionSuccess();
}
