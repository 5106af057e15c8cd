/*
 * Manages one plug-in's library and its stored version records (CPluginData), each record carrying
 * a use count that says how many computers use it. Discover maps the library as a data file, and
 * Merge reconciles the description it yields with the stored records: it adopts, adds or replaces
 * the local version, or marks the plug-in invalid. Load maps the library for execution, merges
 * again, creates the interface through the handler's factory and calls Initialise. Every later
 * call into the plug-in goes through Call, which holds the instance so that an Unload requested
 * meanwhile waits until ReleaseHold runs FinishUnload. Once the library's code has faulted,
 * faulted stays set and the library is neither run nor freed again.
 */
#include "plugin-host/CPluginInstance.h"

#include "plugin-host/CPluginHandler.h"
#include "plugin-host/CPluginLoader.h"
#include "plugin-host/InvalidReason.h"
#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/guard/CPluginModules.h"

#include "framework/Exception.h"
#include "framework/Strings.h"

namespace {

// Frees each record the array points to without emptying the array; it is called only from the
// destructor, after which the array is not used.
void DeleteVersions(const tlib::TFastArray<CPluginData*>& versions) {
    for (int i = 0; i < versions._GetCount(); i++)
        delete versions[i];
}

// Loading and freeing a library run its DllMain: true when that faulted.
bool FaultsIn(const std::function<void()>& libraryCall) {
    // The call counts as faulted only when Run returns true and the wrapper also records a fault.
    CPluginCall wrapper;
    return wrapper.Run(libraryCall) && wrapper.Faulted();
}

} // namespace

// Builds a valid local plug-in: the stored record matching major.minor becomes the local version,
// and construction fails when no record matches.
CPluginInstance::CPluginInstance(CPluginHandler* handler, tlib::TString libraryPath,
                                 tlib::TString name, uint32_t major, uint32_t minor, bool enabled,
                                 FILETIME lastWrite, const tlib::TFastArray<CPluginData*>& versions)
    : CPluginInstance(handler, libraryPath, name, versions) {
    localVersion = FindVersion(major, minor);
    if (!localVersion) {
        // The caller keeps the versions it passed.
        this->versions = tlib::TFastArray<CPluginData*>();
        throw fw::Exception("CPluginInstance::CPluginInstance() - Invalid plug-in");
    }
    this->enabled = enabled;
    this->lastWrite = lastWrite;
}

// Builds a plug-in with no local version that is marked invalid for the given reason.
CPluginInstance::CPluginInstance(CPluginHandler* handler, tlib::TString libraryPath,
                                 tlib::TString name, uint32_t reason,
                                 const tlib::TFastArray<CPluginData*>& versions)
    : CPluginInstance(handler, libraryPath, name, versions) {
    invalid = true;
    invalidReason = reason;
}

// Takes ownership of the records in versions, which the destructor deletes.
CPluginInstance::CPluginInstance(CPluginHandler* handler, tlib::TString libraryPath,
                                 tlib::TString name, const tlib::TFastArray<CPluginData*>& versions)
    : handler(handler), name(name), versions(versions), localVersion(nullptr), invalid(false),
      invalidReason(0), enabled(false), libraryPath(libraryPath), lastWrite{0, 0}, module(nullptr),
      pluginInterface(nullptr), inBatch(false), loadFailedInBatch(false), holds(0),
      unloadPending(false), unloading(false), keepEnabledChoice(false) {}

// FinishUnload runs only for a loaded plug-in that is neither held nor already unloading; its
// exceptions are swallowed because a destructor must not raise.
CPluginInstance::~CPluginInstance() {
    // A held plug-in keeps its module: the process's end takes it.
    if (module && holds == 0 && !unloading) {
        try {
            FinishUnload();
        } catch (...) {
        }
    }
    DeleteVersions(versions);
    CPluginModules::ForgetOwner(this);
}

// Linear search that returns the first record matching the version, or null.
CPluginData* CPluginInstance::FindVersion(uint32_t major, uint32_t minor) const {
    for (int i = 0; i < versions._GetCount(); i++)
        if (versions[i]->HasVersion(major, minor))
            return versions[i];
    return nullptr;
}

// Only an invalid plug-in has a reason; asking a valid one throws.
uint32_t CPluginInstance::GetInvalidReason() const {
    if (!invalid)
        throw fw::Exception("CPluginInstance::GetInvalidReason() - Plug-in not invalid");
    return invalidReason;
}

// Merge keeps versions in ascending order, so the last record is the newest; with no records the
// file name is shown.
tlib::TString CPluginInstance::GetDisplayName() const {
    if (versions._GetCount() == 0)
        return name;
    std::wstring text = fw::AnsiToWide(versions._GetLast()->displayName);
    return tlib::TString(static_cast<uint32_t>(text.size()), text.data());
}

// For a library path such as C:\P\Tool\Tool.dll the result is C:\P\Tool\, including the slash; a
// path with no backslash yields an empty string.
tlib::TString CPluginInstance::GetPluginDirectory() const {
    if (!localVersion)
        throw fw::Exception("CPluginInstance::GetPluginDirectory() - Invalid plug-in");
    if (!localVersion->folderForm)
        throw fw::Exception(
            "CPluginInstance::GetPluginDirectory() - Plug-in is not a directory plug-in");
    std::wstring path(libraryPath.GetData(), libraryPath.length);
    size_t slash = path.rfind(L'\\');
    path = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    return tlib::TString(static_cast<uint32_t>(path.size()), path.data());
}

// Removes the record from the array, clears localVersion if it pointed there, then deletes it, so
// the pointer must not be used afterwards.
void CPluginInstance::DeleteVersion(CPluginData* version) {
    int index = versions.IndexOf(version);
    if (index >= 0)
        versions.Remove(index);
    if (localVersion == version)
        localVersion = nullptr;
    delete version;
}

// Detaches the local version and gives up this computer's use of it; the count never goes below 0.
// With keep the record survives at count 0 so its keys remain. Example: a count of 2 becomes 1 and
// the record stays for the other computer.
void CPluginInstance::ReleaseLocalVersion(bool keep) {
    CPluginData* version = localVersion;
    localVersion = nullptr;
    if (!version)
        return;
    if (version->useCount > 0)
        version->useCount--;
    if (version->useCount == 0 && !keep)
        DeleteVersion(version);
}

// The caller has already counted this computer's use of version. The previous local record loses
// one use and is deleted once no computer uses it.
void CPluginInstance::AdoptLocalVersion(CPluginData* version) {
    // Insert first, then release the previous one: the release may delete
    // an element of the same array, so only pointers are kept across it.
    CPluginData* previous = localVersion;
    localVersion = nullptr;
    // When the same record is adopted again, its count is left alone so the use just counted is
    // not lost.
    if (previous && previous != version) {
        if (previous->useCount > 0)
            previous->useCount--;
        if (previous->useCount == 0)
            DeleteVersion(previous);
    }
    localVersion = version;
    // Versions kept at use count 0 for this computer are given up now that
    // another version is local here.
    DeleteUnusedVersions();
}

// Gives up this computer's use but keeps the record, and leaves the plug-in neither invalid nor
// enabled.
void CPluginInstance::GiveBackLocalRecord() {
    ReleaseLocalVersion(true);
    invalid = false;
    enabled = false;
}

// Walks backwards because DeleteVersion removes elements from the array; a false result tells the
// caller that no stored version remains.
bool CPluginInstance::DeleteUnusedVersions() {
    for (int i = versions._GetCount() - 1; i >= 0; i--) {
        CPluginData* version = versions[i];
        if (version->useCount == 0 && version != localVersion)
            DeleteVersion(version);
    }
    return versions._GetCount() > 0;
}

// Reads the library's description into info and returns PLUGIN_DONE when nothing changed,
// PLUGIN_CHANGED when the local version changed, or PLUGIN_FAILED when the plug-in becomes
// invalid.
uint8_t CPluginInstance::Merge(HMODULE& handle, bool folderForm) {
    SPluginDataInfo info;
    uint32_t reason = 0;
    CPluginLoader loader(name, folderForm, libraryPath, handle, true, info, reason);
    if (loader.Faulted())
        faulted = true;
    if (loader.Failed()) {
        uint8_t result;
        // An already invalid plug-in that fails again for the same reason reports PLUGIN_DONE, so
        // the handler sees no change; a valid plug-in that fails loses its local use.
        if (invalid) {
            result = reason != invalidReason ? PLUGIN_FAILED : PLUGIN_DONE;
        } else {
            result = PLUGIN_FAILED;
            ReleaseLocalVersion(false);
        }
        invalid = true;
        invalidReason = reason;
        return result;
    }

    CPluginData* existing = FindVersion(info.versionMajor, info.versionMinor);
    uint8_t result;
    // A new version starts with this computer's single use and is inserted before the first newer
    // record. Example: with 1.0 and 2.0 stored, 1.5 goes at index 1.
    if (!existing) {
        info.useCount = 1;
        int position = versions._GetCount();
        for (int i = 0; i < versions._GetCount(); i++) {
            if (versions[i]->IsNewerThan(info.versionMajor, info.versionMinor)) {
                position = i;
                break;
            }
        }
        CPluginData* added = new CPluginData(info);
        // If the insert raises, the new record is freed before the exception is passed on.
        try {
            versions.Insert(added, position);
        } catch (...) {
            delete added;
            throw;
        }
        AdoptLocalVersion(added);
        result = PLUGIN_CHANGED;
    } else if (!existing->DataDiffers(info)) {
        // Identical data that is already local means nothing changed; otherwise this computer
        // starts using the stored record.
        if (existing == localVersion) {
            result = PLUGIN_DONE;
        } else {
            existing->useCount++;
            AdoptLocalVersion(existing);
            result = PLUGIN_CHANGED;
        }
    } else if ((existing == localVersion && existing->useCount == 1) || existing->useCount == 0) {
        // No other computer uses the stored description: the rebuilt
        // library replaces it (its keys go with it).
        info.useCount = 1;
        int position = versions.IndexOf(existing);
        CPluginData* replacement = new CPluginData(info);
        // localVersion is cleared before the delete so that AdoptLocalVersion does not release the
        // deleted record as the previous one.
        versions.Remove(position);
        if (localVersion == existing)
            localVersion = nullptr;
        delete existing;
        versions.Insert(replacement, position);
        AdoptLocalVersion(replacement);
        result = PLUGIN_CHANGED;
    } else {
        // Another computer uses this version with a different description, so it is kept and this
        // copy is rejected as a mismatch.
        ReleaseLocalVersion(false);
        invalid = true;
        invalidReason = REASON_DATA_MISMATCH;
        return PLUGIN_FAILED;
    }
    // Every path that reaches here has a valid local version.
    invalid = false;
    return result;
}

bool CPluginInstance::Discover(bool folderForm, tlib::TString path, FILETIME time, bool enableNew) {
    if (module)
        throw fw::Exception("CPluginInstance::Discover() - Plug-in has been loaded");
    // Examining a 0.0 library runs its code: a faulted one stays as it is.
    if (faulted)
        return false;
    // Compared after the merge to detect a plug-in that has just become valid here; only then is
    // its enabled flag set.
    bool wasValidLocal = !invalid && localVersion;
    libraryPath = path;
    lastWrite = time;
    // The data-file mapping runs no library code. The handle is passed by reference to Merge, so
    // the value released afterwards is whatever Merge leaves in it.
    HMODULE handle = LoadLibraryExW(libraryPath.GetData(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    uint8_t result;
    try {
        result = Merge(handle, folderForm);
    } catch (...) {
        if (handle)
            ReleaseLibrary(handle);
        throw;
    }
    if (handle)
        ReleaseLibrary(handle);
    if (!wasValidLocal && localVersion && !invalid) {
        // keepEnabledChoice is set when Load found the library present but unloadable, so a
        // library that returns keeps the user's earlier choice instead of taking enableNew.
        if (!keepEnabledChoice)
            enabled = enableNew;
        keepEnabledChoice = false;
    }
    return result != PLUGIN_DONE;
}

uint8_t CPluginInstance::Load() {
    if (!localVersion)
        throw fw::Exception("CPluginInstance::Load() - Invalid plug-in");
    if (module)
        throw fw::Exception("CPluginInstance::Load() - Already loaded");
    HMODULE handle = nullptr;
    // LoadLibraryW runs the library's DllMain, so it runs inside the fault wrapper and is skipped
    // once the library has faulted.
    if (!faulted && FaultsIn([&] { handle = LoadLibraryW(libraryPath.GetData()); }))
        faulted = true;
    // From here on a fault in the library's code is told apart as its own.
    // A library whose code faulted earlier in this run (it stays loaded) is
    // not run again.
    CPluginModules::Add(handle, this);
    if (handle && CPluginModules::IsFaulted(handle))
        faulted = true;
    // A faulted library is disabled through the handler and marked with a runtime error; its
    // record is kept.
    if (faulted) {
        handler->DisablePlugin(this, false);
        invalid = true;
        invalidReason = REASON_RUNTIME_ERROR;
        enabled = false;
        ReleaseLocalVersion(true);
        return PLUGIN_FAILED;
    }
    if (!handle) {
        // GetLastError is read right after GetFileAttributesW, so it reflects that call and
        // separates a missing file from one that cannot be loaded.
        DWORD attributes = GetFileAttributesW(libraryPath.GetData());
        DWORD error = GetLastError();
        bool gone = attributes == INVALID_FILE_ATTRIBUTES &&
                    (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
        // Once the handler is told, it may delete this object, so nothing here touches it after
        // PluginChanged.
        if (gone) {
            RemoveLocalVersion();
            handler->PluginChanged(this);
            return PLUGIN_GONE;
        }
        // The library is there but cannot be loaded (a missing dependency,
        // access denied, a bad image): the plug-in stays installed and keeps
        // its version and the user's keys for when it loads again.
        ReleaseLocalVersion(true);
        invalid = true;
        invalidReason = REASON_INVALID_DLL;
        keepEnabledChoice = true;
        handler->PluginChanged(this);
        return PLUGIN_FAILED;
    }
    // Merging the loaded module confirms that it still matches the stored version; any change or
    // failure releases the library and is reported instead of loading.
    uint8_t merged;
    try {
        merged = Merge(handle, localVersion->folderForm);
    } catch (...) {
        if (handle)
            ReleaseLibrary(handle);
        throw;
    }
    if (merged != PLUGIN_DONE) {
        if (handle)
            ReleaseLibrary(handle);
        handler->PluginChanged(this);
        return merged;
    }
    if (!handle) {
        // A 0.0 library that maps but cannot be loaded again.
        ReleaseLocalVersion(true);
        invalid = true;
        invalidReason = REASON_INVALID_DLL;
        handler->PluginChanged(this);
        return PLUGIN_FAILED;
    }
    uint32_t archMinor = localVersion->archMinor;
    // Only architecture 0.0, 0.2 and 0.3 are accepted; for example, 0.1 releases the library and
    // throws.
    if (localVersion->archMajor != 0 || (archMinor != 0 && archMinor != 2 && archMinor != 3)) {
        ReleaseLibrary(handle);
        throw fw::Exception("CPluginInstance::Load() - Invalid architecture version");
    }
    IPluginInterface* created;
    try {
        created = handler->GetInterfaceFactory().CreateInterface(this, localVersion);
    } catch (...) {
        ReleaseLibrary(handle);
        throw;
    }
    // Both members are set before Initialise because Call refuses to run without pluginInterface.
    module = handle;
    pluginInterface = created;
    // Stays a runtime error unless Initialise stores another reason.
    uint32_t reason = REASON_RUNTIME_ERROR;
    bool failed = Call([&](IPluginInterface* i) { return i->Initialise(module, &reason); });
    if (failed) {
        // module may already be null if an unload requested during Initialise ran FinishUnload as
        // Call released its hold.
        if (module) {
            delete pluginInterface;
            pluginInterface = nullptr;
            ReleaseLibrary(module);
            module = nullptr;
            unloadPending = false;
        }
        // A fault overrides whatever reason Initialise gave.
        if (faulted)
            reason = REASON_RUNTIME_ERROR;
        handler->DisablePlugin(this, false);
        invalid = true;
        invalidReason = reason;
        enabled = false;
        ReleaseLocalVersion(true);
        return PLUGIN_FAILED;
    }
    return PLUGIN_DONE;
}

void CPluginInstance::ReleaseLibrary(HMODULE library) {
    // A faulted library is never freed, since freeing runs its DllMain again; a fault during the
    // free also leaves it registered.
    if (faulted || CPluginModules::IsFaulted(library)) {
        faulted = true;
        return;
    }
    if (FaultsIn([&] { FreeLibrary(library); }))
        faulted = true;
    else
        CPluginModules::Remove(library, this);
}

bool CPluginInstance::Call(const std::function<bool(IPluginInterface*)>& call) {
    // An unload pressed while the plug-in was loading may have run as the
    // load's own call returned: the plug-in is no longer there to call.
    if (!pluginInterface || unloadPending)
        return false;
    // Its code faulted outside a call (on a thread of its own, say) and the
    // report is still on its way: the call fails without running anything.
    if (CPluginModules::IsFaulted(module)) {
        faulted = true;
        interrupted = false;
        return true;
    }
    // Returns true when the call failed, raised or faulted.
    bool failed;
    // The hold makes an Unload requested during the call wait until ReleaseHold.
    Hold();
    IPluginInterface* called = pluginInterface;
    try {
        failed = call(called);
    } catch (...) {
        failed = true;
    }
    // Still alive: the hold keeps a pending unload from deleting it.
    if (called->HasFaulted())
        faulted = true;
    // interrupted is only meaningful for a failed call; a successful call clears it.
    interrupted = failed && called->WasInterrupted();
    ReleaseHold();
    return failed;
}

// When the last hold is released, a pending unload runs; if it fails, the handler disables the
// plug-in as a runtime error.
void CPluginInstance::ReleaseHold() {
    if (holds > 0)
        holds--;
    if (holds == 0 && unloadPending) {
        unloadPending = false;
        if (FinishUnload())
            handler->DisablePlugin(this, true);
    }
}

bool CPluginInstance::FinishUnload() {
    // The flag stops Unload and the destructor from starting a second unload while this one calls
    // into the plug-in.
    unloading = true;
    // A faulted plug-in is not called again: its library stays loaded.
    if (pluginInterface->HasFaulted())
        faulted = true;
    bool failed = faulted;
    tlib::TFastArray<CDocument*> documents = handler->GetEnvironment().GetDocuments();
    // Every open document is deleted in the plug-in, stopping at the first failure or fault; Close
    // runs only if all of them succeeded.
    for (int i = 0; i < documents._GetCount() && !failed; i++) {
        try {
            failed = pluginInterface->DocumentDelete(documents[i]);
        } catch (...) {
            failed = true;
        }
        failed = failed || pluginInterface->HasFaulted();
    }
    if (!failed) {
        try {
            failed = pluginInterface->Close();
        } catch (...) {
            failed = true;
        }
    }
    if (pluginInterface->HasFaulted())
        faulted = true;
    // The library is released and the interface deleted whether or not the plug-in failed.
    ReleaseLibrary(module);
    module = nullptr;
    delete pluginInterface;
    pluginInterface = nullptr;
    unloading = false;
    if (failed) {
        invalid = true;
        invalidReason = REASON_RUNTIME_ERROR;
    }
    return failed;
}

// Returns true only when an unload ran now and failed; false when it is deferred behind a hold or
// already pending or running.
bool CPluginInstance::Unload() {
    if (!module)
        throw fw::Exception("Plug-in not loaded");
    if (unloadPending || unloading)
        return false;
    if (holds > 0) {
        unloadPending = true;
        return false;
    }
    return FinishUnload();
}

// Any unload failure is ignored because the plug-in is marked invalid anyway; an earlier reason is
// kept, and the record survives for its keys.
void CPluginInstance::SetRuntimeError() {
    if (IsLoaded())
        Unload();
    if (!invalid) {
        invalid = true;
        invalidReason = REASON_RUNTIME_ERROR;
    }
    enabled = false;
    ReleaseLocalVersion(true);
}

// Requires a local or invalid plug-in that is not loaded; the record is deleted when no computer
// uses it any longer.
void CPluginInstance::RemoveLocalVersion() {
    if (!localVersion && !invalid)
        throw fw::Exception("CPluginInstance::RemoveLocalVersion() - Plug-in is not local");
    if (IsLoaded())
        throw fw::Exception("CPluginInstance::RemoveLocalVersion() - Plug-in has been loaded");
    ReleaseLocalVersion(false);
    invalid = false;
}

// Returns whether anything changed. Example: a plug-in already invalid for reason R gets false
// from MarkInvalid(R) and true from any other reason.
bool CPluginInstance::MarkInvalid(uint32_t reason) {
    bool changed;
    if (localVersion) {
        RemoveLocalVersion();
        changed = true;
    } else {
        changed = !(invalid && invalidReason == reason);
    }
    invalid = true;
    invalidReason = reason;
    return changed;
}

// Disabling a loaded plug-in unloads it; the result is Unload's failure flag, and it is false when
// the unload is deferred.
bool CPluginInstance::SetEnabled(bool value) {
    if (!localVersion || invalid)
        throw fw::Exception("CPluginInstance::SetEnabled() - Invalid plug-in");
    enabled = value;
    if (!value && IsLoaded())
        return Unload();
    return false;
}

void CPluginInstance::DocumentCreate(CDocument*) {
    if (!localVersion)
        throw fw::Exception("Invalid plug-in");
}

// A disabled or unloaded plug-in has no document state to drop, so it reports no failure.
bool CPluginInstance::DocumentDelete(CDocument* document) {
    if (!localVersion)
        throw fw::Exception("CPluginInstance::DocumentDelete() - Invalid plug-in");
    if (!enabled || !IsLoaded())
        return false;
    return Call([&](IPluginInterface* i) { return i->DocumentDelete(document); });
}

uint8_t CPluginInstance::DocumentReload(CDocument* document) {
    if (!localVersion || invalid || !enabled)
        throw fw::Exception("Invalid plug-in");
    // A plug-in without save events, or one whose load already failed in this batch or that is
    // unloading, is skipped as done.
    if (!localVersion->saveEvents || loadFailedInBatch || unloadPending)
        return PLUGIN_DONE;
    if (!module) {
        bool batch = inBatch;
        uint8_t result = Load();
        if (result == PLUGIN_GONE)
            return result; // this object may be gone
        if (result != PLUGIN_DONE) {
            // Recording the failure makes later calls in the same batch skip this plug-in instead
            // of retrying the load.
            if (batch)
                loadFailedInBatch = true;
            return result;
        }
    }
    return Call([&](IPluginInterface* i) { return i->DocumentReload(document); }) ? PLUGIN_FAILED
                                                                                  : PLUGIN_DONE;
}

// Loads the plug-in on demand and lets it append save handlers for the document; PLUGIN_GONE is
// returned at once.
uint8_t CPluginInstance::GetSaveHandlers(CDocument* document,
                                         tlib::TArray<ISaveHandler*>& handlers) {
    if (!localVersion || invalid)
        throw fw::Exception("Invalid plug-in");
    if (!TakesPartInSaves())
        return PLUGIN_DONE;
    if (!module) {
        bool batch = inBatch;
        uint8_t result = Load();
        if (result == PLUGIN_GONE)
            return result;
        if (result != PLUGIN_DONE) {
            if (batch)
                loadFailedInBatch = true;
            return result;
        }
    }
    return Call([&](IPluginInterface* i) { return i->GetSaveHandlers(document, handlers); })
               ? PLUGIN_FAILED
               : PLUGIN_DONE;
}

// The same conditions under which GetSaveHandlers would call into the plug-in.
bool CPluginInstance::TakesPartInSaves() const {
    return localVersion && !invalid && enabled && localVersion->saveEvents && !loadFailedInBatch &&
           !unloadPending;
}

// The menu getters below serve only a valid local plug-in and read from its local version record.
std::string CPluginInstance::GetMenuName() {
    if (!localVersion || invalid)
        throw fw::Exception("CPluginInstance::GetMenuName() - Invalid plug-in");
    return localVersion->displayName;
}

CPluginMenu* CPluginInstance::GetMenu() {
    if (!localVersion || invalid)
        throw fw::Exception("CPluginInstance::GetMenu() - Invalid plug-in");
    return localVersion->menu;
}

tlib::TStringMap<CShortcutKey> CPluginInstance::GetMenuShortcutKeyMap() {
    if (!localVersion || invalid)
        throw fw::Exception("CPluginInstance::GetMenuShortcutKeyMap() - Invalid plug-in");
    return localVersion->GetShortcutKeyMap();
}

// Returns -1 when the click should go on to the plug-in; otherwise returns the result code the
// click method passes back. A click during a pending unload is quietly ignored.
int CPluginInstance::PrepareClick() {
    if (!localVersion || !enabled)
        throw fw::Exception("Invalid plug-in");
    if (unloadPending)
        return PLUGIN_DONE;
    if (!module) {
        // After PLUGIN_GONE this object may be gone: the caller returns at
        // once.
        uint8_t result = Load();
        if (result != PLUGIN_DONE)
            return result;
    }
    return -1;
}

namespace {

// A failed click disables the plug-in through its handler; a click that
// another plug-in's fault cut short is not held against this one (the
// user is told of the other).
uint8_t ClickResult(CPluginHandler* handler, CPluginInstance* plugin, bool failed) {
    // A successful call, or one cut short by another plug-in's fault, counts as done.
    if (!failed || plugin->WasInterrupted())
        return PLUGIN_DONE;
    handler->DisablePlugin(plugin, true);
    return PLUGIN_FAILED;
}

} // namespace

// MenuCommand and the three item-click methods after it follow the same pattern: prepare, call
// through Call, then let ClickResult judge the outcome.
uint8_t CPluginInstance::MenuCommand(CDocument* document) {
    int prepared = PrepareClick();
    if (prepared >= 0)
        return static_cast<uint8_t>(prepared);
    return ClickResult(handler, this,
                       Call([&](IPluginInterface* i) { return i->MenuCommand(document); }));
}

uint8_t CPluginInstance::MenuItemClick(CDocument* document, tlib::TString item) {
    int prepared = PrepareClick();
    if (prepared >= 0)
        return static_cast<uint8_t>(prepared);
    return ClickResult(handler, this,
                       Call([&](IPluginInterface* i) { return i->MenuItemClick(document, item); }));
}

uint8_t CPluginInstance::CheckItemClick(CDocument* document, tlib::TString item, bool checked) {
    int prepared = PrepareClick();
    if (prepared >= 0)
        return static_cast<uint8_t>(prepared);
    return ClickResult(handler, this, Call([&](IPluginInterface* i) {
                           return i->CheckItemClick(document, item, checked);
                       }));
}

uint8_t CPluginInstance::RadioItemClick(CDocument* document, tlib::TString item,
                                        tlib::TString previous) {
    int prepared = PrepareClick();
    if (prepared >= 0)
        return static_cast<uint8_t>(prepared);
    return ClickResult(handler, this, Call([&](IPluginInterface* i) {
                           return i->RadioItemClick(document, item, previous);
                       }));
}
