/*
 * Keeps the plug-in instances by name in plugins, with localPlugins and enabledPlugins as
 * name-keyed subsets and pluginOrder as the user's order. Instances still held when destroyed wait
 * in parked. Refresh, SetPluginEnabled, SetShortcutKeyMap and SetPluginOrder report changes
 * through UpdatePluginList, which raises outside a BeginUpdate/EndUpdate block; EndUpdate then
 * saves the list and notifies once. Broadcasts go over a snapshot of enabled names and look each
 * plug-in up again before its call. A failing plug-in is disabled through DisablePlugin, which
 * notifies without saving.
 */
#include "plugin-host/CPluginHandler.h"
#include "plugin-host/InvalidReason.h"

#include "base/TException.h"
#include "framework/Exception.h"
#include "framework/Strings.h"

namespace {

// windows.h renames GetMessage; the base library's exception keeps its name.
#ifdef GetMessage
#undef GetMessage
#endif
std::wstring ExceptionText(const tlib::TException& e) {
    return e.GetMessage();
}

} // namespace

// fileSystem refers to the given file system, or to realFileSystem when none is given.
CPluginHandler::CPluginHandler(IPluginHostEnvironment& environment,
                               IPluginInterfaceFactory& factory, IPluginFileSystem* fs)
    : environment(environment), factory(factory), fileSystem(fs ? *fs : realFileSystem),
      loaded(false), refreshOnStartup(true), discoverNew(false), enableNew(false), inUpdate(false),
      updatePending(false), writesBlocked(false), databaseRepaired(false),
      writeFailureShown(false) {}

CPluginHandler::~CPluginHandler() {
    tlib::TArray<CPluginInstance*> all = plugins.GetValues();
    for (int i = 0; i < all._GetCount(); i++)
        delete all[i]; // a held instance keeps its module, see ~CPluginInstance
    // A parked instance that is still held is left alive here.
    for (CPluginInstance* p : parked)
        if (!p->IsHeld())
            delete p;
}

void CPluginHandler::Initialise() {
    refreshOnStartup = environment.GetBool("PluginRefreshOnStartup", true);
    discoverNew = environment.GetBool("PluginsDiscoverNew", true);
    // With discovery off, new plug-ins are never enabled, whatever the setting says.
    enableNew = discoverNew ? environment.GetBool("PluginsEnableNew", true) : false;
    LoadPluginList();
    bool changed = false;
    bool scanFailed = false;
    // Called directly rather than through Refresh, so no update block is needed; any save is made
    // below.
    if (refreshOnStartup) {
        try {
            changed = DoRefresh(false);
        } catch (fw::Exception& e) {
            environment.ShowError(e.Message());
            scanFailed = true;
        } catch (tlib::TException& e) {
            environment.ShowError(fw::WideToAnsi(ExceptionText(e)));
            scanFailed = true;
        }
    }
    // A failed scan saves nothing, so the stored list stays as loaded. A repaired database is
    // saved even when the scan found no change.
    if (!scanFailed && (changed || databaseRepaired))
        SavePluginList();
}

tlib::TString CPluginHandler::GetPluginsFolder() const {
    return environment.GetProgramFolder() + tlib::TString(8, L"Plug-ins");
}

void CPluginHandler::BeginUpdate() {
    // Blocks do not nest, and entering one clears any earlier request to save.
    if (inUpdate)
        throw fw::Exception("CPluginHandler::BeginUpdate() - Already in an update block");
    inUpdate = true;
    updatePending = false;
}

void CPluginHandler::UpdatePluginList() {
    if (!inUpdate)
        throw fw::Exception("CPluginHandler::UpdatePluginList() - Not in an update block");
    updatePending = true;
}

void CPluginHandler::EndUpdate() {
    if (!inUpdate)
        throw fw::Exception("CPluginHandler::EndUpdate() - Not in an update block");
    inUpdate = false;
    // Any number of requests during the block give a single save and a single notification.
    if (updatePending) {
        updatePending = false;
        SavePluginList();
        environment.NotifyPluginsChanged();
    }
}

void CPluginHandler::Refresh(bool force) {
    // Outside an update block, a refresh that changes something raises from UpdatePluginList after
    // the change is made.
    if (DoRefresh(force))
        UpdatePluginList();
}

tlib::TFastArray<CPluginInstance*> CPluginHandler::CopyOrder() const {
    tlib::TFastArray<CPluginInstance*> copy;
    for (int i = 0; i < pluginOrder._GetCount(); i++)
        copy.Add(pluginOrder[i]);
    return copy;
}

void CPluginHandler::SyncEnabled(CPluginInstance* plugin) {
    if (plugin->IsEnabled())
        enabledPlugins.Set(plugin->GetName(), plugin);
    else
        enabledPlugins.RemoveIfPresent(plugin->GetName());
}

void CPluginHandler::RemoveFromOrder(CPluginInstance* plugin) {
    int index = pluginOrder.IndexOf(plugin);
    if (index >= 0)
        pluginOrder.Remove(index);
}

void CPluginHandler::DestroyInstance(CPluginInstance* plugin) {
    if (plugin->IsHeld())
        parked.push_back(plugin);
    else
        delete plugin;
}

void CPluginHandler::ForgetIfUnused(CPluginInstance* plugin) {
    // A true result from DeleteUnusedVersions keeps the instance. Otherwise it leaves every list
    // and is deleted or parked.
    if (plugin->DeleteUnusedVersions())
        return;
    RemoveFromOrder(plugin);
    localPlugins.RemoveIfPresent(plugin->GetName());
    enabledPlugins.RemoveIfPresent(plugin->GetName());
    plugins.RemoveIfPresent(plugin->GetName());
    DestroyInstance(plugin);
}

void CPluginHandler::DisablePlugin(CPluginInstance* plugin, bool runtimeError) {
    // A call that another plug-in's fault cut short (a message it sent to
    // that plug-in's window) failed through no fault of this one: the other
    // is disabled, this one goes on, unless its own code has faulted since.
    if (runtimeError && plugin->WasInterrupted() && !plugin->HasFaulted())
        return;
    // Without a runtime error, only the enabled set changes and the instance is not called.
    if (runtimeError)
        plugin->SetRuntimeError();
    enabledPlugins.RemoveIfPresent(plugin->GetName());
    environment.NotifyPluginsChanged();
}

void CPluginHandler::SetPluginEnabled(CPluginInstance* plugin, bool enabled) {
    // Asking for the current state does nothing, not even a save.
    if (plugin->IsEnabled() == enabled)
        return;
    // The instance first: when its check raises, nothing has changed.
    bool failed = plugin->SetEnabled(enabled);
    SyncEnabled(plugin);
    // A failed change disables the plug-in with a runtime error, which notifies but does not ask
    // for a save.
    if (failed)
        DisablePlugin(plugin, true);
    else
        UpdatePluginList();
}

void CPluginHandler::PluginChanged(CPluginInstance* plugin) {
    if (!plugin->IsLocal()) {
        // The library is gone: this computer gives the plug-in up.
        RemoveFromOrder(plugin);
        localPlugins.RemoveIfPresent(plugin->GetName());
        enabledPlugins.RemoveIfPresent(plugin->GetName());
        ForgetIfUnused(plugin);
    } else {
        // Invalid plug-ins stay installed in their place, as after a scan.
        SyncEnabled(plugin);
    }
    // Saves and notifies directly, so no update block is needed.
    SavePluginList();
    environment.NotifyPluginsChanged();
}

void CPluginHandler::DeletePlugin(CPluginInstance* plugin) {
    if (!plugin->IsLocal())
        throw fw::Exception("CPluginHandler::DeletePlugin() - Plug-in is not a local plug-in");
    RemoveFromOrder(plugin);
    localPlugins.RemoveIfPresent(plugin->GetName());
    enabledPlugins.RemoveIfPresent(plugin->GetName());
    // Nothing is saved or notified here.
    plugin->RemoveLocalVersion();
    ForgetIfUnused(plugin);
}

bool CPluginHandler::MarkInvalid(CPluginInstance* plugin, uint32_t reason, const char* error) {
    bool wasEnabled = enabledPlugins.HasKey(plugin->GetName());
    bool changed = plugin->MarkInvalid(reason);
    // Only a plug-in that was enabled must change. If it did not, the given message is raised and
    // the enabled set is left as it was.
    if (wasEnabled) {
        if (!changed)
            throw fw::Exception(error);
        enabledPlugins.Remove(plugin->GetName());
    }
    return changed;
}

bool CPluginHandler::SetPathConflict(CPluginInstance* plugin) {
    return MarkInvalid(plugin, REASON_PATH_CONFLICT,
                       "CPluginHandler::SetPathConflict() - Plug-in not changed");
}

bool CPluginHandler::SetPluginFileMissing(CPluginInstance* plugin) {
    return MarkInvalid(plugin, REASON_FILE_MISSING,
                       "CPluginHandler::SetPluginFileMissing() - Plug-in not changed");
}

bool CPluginHandler::Discover(CPluginInstance* plugin, bool folderForm, tlib::TString libraryPath,
                              FILETIME lastWrite) {
    bool wasEnabled = plugin->IsEnabled();
    bool changed = plugin->Discover(folderForm, libraryPath, lastWrite, enableNew);
    // Discovery may change whether the instance is enabled, but only as part of a change it
    // reports.
    if (plugin->IsEnabled() != wasEnabled && !changed)
        throw fw::Exception("CPluginHandler::Discover() - Plug-in not changed");
    SyncEnabled(plugin);
    return changed;
}

void CPluginHandler::SetShortcutKeyMap(CPluginData* data,
                                       const tlib::TStringMap<CShortcutKey>& keys) {
    if (data->SetShortcutKeyMap(keys))
        UpdatePluginList();
}

void CPluginHandler::SetPluginOrder(const tlib::TFastArray<CPluginInstance*>& order) {
    tlib::TArray<CPluginInstance*> known = plugins.GetValues();
    tlib::TFastArray<CPluginInstance*> result;
    for (int i = 0; i < order._GetCount(); i++) {
        CPluginInstance* p = order[i];
        // Example: with plugins A, B and C, order [A, B, C] and a request [C, X, C], the unknown X
        // and the second C are dropped. The rest follow in their old order, giving [C, A, B].
        if (known.Contains(p) && !result.Contains(p))
            result.Add(p);
    }
    for (int i = 0; i < pluginOrder._GetCount(); i++)
        if (!result.Contains(pluginOrder[i]))
            result.Add(pluginOrder[i]);
    bool same = result._GetCount() == pluginOrder._GetCount();
    for (int i = 0; same && i < result._GetCount(); i++)
        same = result[i] == pluginOrder[i];
    if (same)
        return; // the same order saves nothing
    pluginOrder = result;
    UpdatePluginList();
}

tlib::TFastArray<CPluginInstance*> CPluginHandler::GetPlugins() const {
    // The result follows the map's order, not the user's order.
    tlib::TArray<CPluginInstance*> all = plugins.GetValues();
    tlib::TFastArray<CPluginInstance*> result;
    for (int i = 0; i < all._GetCount(); i++)
        result.Add(all[i]);
    return result;
}

tlib::TFastArray<IMenuPlugin*> CPluginHandler::GetMenuPlugins() const {
    tlib::TFastArray<IMenuPlugin*> result;
    for (int i = 0; i < pluginOrder._GetCount(); i++)
        if (pluginOrder[i]->IsEnabled())
            result.Add(pluginOrder[i]);
    return result;
}

IMenuPlugin* CPluginHandler::GetMenuPlugin(int index) const {
    // Example: with order A (enabled, local), B (disabled), C (enabled, not in localPlugins),
    // index 0 gives A. Index 1 raises, because the count passes C and never meets the index again.
    int count = 0;
    for (int i = 0; i < pluginOrder._GetCount(); i++) {
        CPluginInstance* p = pluginOrder[i];
        if (!p->IsEnabled())
            continue;
        if (count == index && localPlugins.HasKey(p->GetName()))
            return localPlugins[p->GetName()];
        count++;
    }
    throw fw::Exception("Failed to get plug-in");
}

bool CPluginHandler::GetPluginData(tlib::TString name, uint32_t major, uint32_t minor,
                                   CPluginInstance*& plugin, CPluginData*& data) const {
    // True means not found; plugin and data are then left untouched.
    if (!plugins.HasKey(name))
        return true;
    plugin = plugins[name];
    // An all-ones major asks for the local version, or null when the plug-in is not valid. The
    // result is then false even when data is null.
    if (major == 0xFFFFFFFFu) {
        data = plugin->IsValid() ? plugin->GetLocalVersion() : nullptr;
        return false;
    }
    data = plugin->FindVersion(major, minor);
    return data == nullptr;
}

namespace {

// The enabled plug-ins by name, taken before a broadcast: each is looked up
// again before its call, so a plug-in disabled or deleted meanwhile is
// skipped rather than touched.
tlib::TArray<tlib::TString> Snapshot(const tlib::TStringMap<CPluginInstance*>& set) {
    return set.GetKeys();
}

CPluginInstance* Lookup(const tlib::TStringMap<CPluginInstance*>& set, const tlib::TString& name) {
    return set.HasKey(name) ? set[name] : nullptr;
}

} // namespace

void CPluginHandler::DocumentCreate(CDocument* document) {
    tlib::TArray<tlib::TString> names = Snapshot(enabledPlugins);
    for (int i = 0; i < names._GetCount(); i++)
        if (CPluginInstance* p = Lookup(enabledPlugins, names[i]))
            p->DocumentCreate(document);
}

bool CPluginHandler::DocumentDelete(CDocument* document) {
    bool anyFailed = false;
    tlib::TArray<tlib::TString> names = Snapshot(enabledPlugins);
    for (int i = 0; i < names._GetCount(); i++) {
        CPluginInstance* p = Lookup(enabledPlugins, names[i]);
        // A true result from the plug-in is a failure: the plug-in is disabled with a runtime
        // error.
        if (p && p->DocumentDelete(document)) {
            DisablePlugin(p, true);
            anyFailed = true;
        }
    }
    return anyFailed;
}

bool CPluginHandler::DocumentReload(CDocument* document) {
    // Every loaded plug-in, with save events or not, may hold a reader of
    // the old text.
    factory.DocumentTextReplaced(document);
    bool any = false;
    tlib::TArray<tlib::TString> names = Snapshot(enabledPlugins);
    for (int i = 0; i < names._GetCount(); i++) {
        CPluginInstance* p = Lookup(enabledPlugins, names[i]);
        if (!p)
            continue;
        uint8_t result = p->DocumentReload(document);
        if (result == PLUGIN_FAILED)
            DisablePlugin(p, true);
        // Any result other than PLUGIN_DONE, a failure included, makes the result true.
        any = any || result != PLUGIN_DONE;
    }
    return any;
}

void CPluginHandler::BeginBatch() {
    tlib::TArray<tlib::TString> names = Snapshot(enabledPlugins);
    for (int i = 0; i < names._GetCount(); i++)
        if (CPluginInstance* p = Lookup(enabledPlugins, names[i]))
            p->BeginBatch();
}

void CPluginHandler::EndBatch() {
    tlib::TArray<tlib::TString> names = Snapshot(enabledPlugins);
    for (int i = 0; i < names._GetCount(); i++)
        if (CPluginInstance* p = Lookup(enabledPlugins, names[i]))
            p->EndBatch();
}

tlib::TFastArray<CPluginInstance*> CPluginHandler::GetSavePlugins() const {
    tlib::TFastArray<CPluginInstance*> result;
    for (int i = 0; i < pluginOrder._GetCount(); i++)
        if (pluginOrder[i]->TakesPartInSaves())
            result.Add(pluginOrder[i]);
    return result;
}

bool CPluginHandler::GetSaveHandlers(CDocument* document) {
    bool any = false;
    tlib::TArray<ISaveHandler*> handlers;
    tlib::TArray<tlib::TString> names;
    // Names are taken first, and each plug-in is looked up again in localPlugins before its call.
    // The enabled set is not consulted, only the local version and validity.
    for (int i = 0; i < pluginOrder._GetCount(); i++)
        names.Add(pluginOrder[i]->GetName());
    for (int i = 0; i < names._GetCount(); i++) {
        CPluginInstance* p = Lookup(localPlugins, names[i]);
        if (!p || !p->HasLocalVersion() || p->IsInvalid())
            continue;
        uint8_t result = p->GetSaveHandlers(document, handlers);
        if (result == PLUGIN_FAILED)
            DisablePlugin(p, true);
        any = any || result != PLUGIN_DONE;
    }
    // Handlers go to the environment only after every plug-in has been asked, in plug-in order.
    for (int i = 0; i < handlers._GetCount(); i++)
        environment.AddSaveHandler(handlers[i]);
    return any;
}
