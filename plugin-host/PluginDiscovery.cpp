// The Plug-ins folder scan and the re-examination of one plug-in.
//
// A plug-in named N is installed as Plug-ins\N.dll (file form) or as
// Plug-ins\N\N.dll (folder form); both at once is a conflict. The scan lists
// the folder, probes each name's forms with GetFileAttributesExW (never
// opening the library, which a loaded plug-in's image holds on Windows), and
// examines a library again when its last-write time or its form changed.
// A failure on one entry makes that plug-in invalid and the scan goes on; a
// failure to list the folder is the scan's error, and then no plug-in is
// forgotten.
#include "plugin-host/CPluginHandler.h"

#include "plugin-host/InvalidReason.h"

#include "framework/Exception.h"

#include <shlwapi.h>

namespace {

tlib::TString Text(const wchar_t* s) {
    return tlib::TString(static_cast<uint32_t>(wcslen(s)), s);
}

// Both codes mean the path is absent, not that the lookup failed; a missing parent folder gives
// ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

enum EProbe { PROBE_ABSENT, PROBE_FILE, PROBE_DIRECTORY, PROBE_FAILED };

// Classifies one path without opening it; lastWrite is written only when the path exists, so on
// PROBE_ABSENT or PROBE_FAILED the caller's value stays as it was.
EProbe Probe(const tlib::TString& path, FILETIME* lastWrite = nullptr) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.GetData(), GetFileExInfoStandard, &data))
        return IsMissing(GetLastError()) ? PROBE_ABSENT : PROBE_FAILED;
    if (lastWrite)
        *lastWrite = data.ftLastWriteTime;
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PROBE_DIRECTORY : PROBE_FILE;
}

// What the folder holds for one name.
struct SInstallation {
    // Set when a probe failed for a reason other than absence; the other fields then say nothing.
    bool failed = false;
    // Both forms exist; libraryPath, found and lastWrite are then left unset.
    bool conflict = false;
    bool found = false;
    // True whenever directory N exists, even in a conflict or when it holds no library.
    bool folderForm = false;
    tlib::TString libraryPath;
    FILETIME lastWrite{0, 0};
};

// Probes both forms of one name. For "Spell" it checks <folder>\Spell.dll and <folder>\Spell; with
// only the directory present, the library path is <folder>\Spell\Spell.dll and its time comes from
// a third probe.
SInstallation Inspect(const tlib::TString& folder, const tlib::TString& name) {
    SInstallation result;
    tlib::TString filePath = folder + Text(L"\\") + name + Text(L".dll");
    tlib::TString folderPath = folder + Text(L"\\") + name;
    tlib::TString inFolderPath = folderPath + Text(L"\\") + name + Text(L".dll");
    FILETIME fileTime{0, 0};
    EProbe file = Probe(filePath, &fileTime);
    EProbe dir = Probe(folderPath);
    if (file == PROBE_FAILED || dir == PROBE_FAILED) {
        result.failed = true;
        return result;
    }
    // A directory named N.dll is not file form, and a plain file named N is not folder form.
    bool fileForm = file == PROBE_FILE;
    bool folderForm = dir == PROBE_DIRECTORY;
    result.conflict = fileForm && folderForm;
    result.folderForm = folderForm;
    if (result.conflict)
        return result;
    // A folder without N\N.dll, or holding a directory of that name, leaves found false; a failed
    // probe of it also sets failed.
    if (folderForm) {
        result.libraryPath = inFolderPath;
        EProbe library = Probe(inFolderPath, &result.lastWrite);
        if (library == PROBE_FAILED)
            result.failed = true;
        result.found = library == PROBE_FILE;
    } else {
        result.libraryPath = filePath;
        // File form reuses the first probe's time instead of probing again.
        result.lastWrite = fileTime;
        result.found = fileForm;
    }
    return result;
}

} // namespace

// True when the plug-in holds no module afterwards, so the caller may change or drop it; false
// while an unload is pending, whether from before or started here. An unload that reports failure
// but completes disables the plug-in first.
bool CPluginHandler::UnloadForScan(CPluginInstance* plugin) {
    if (!plugin->HasModule())
        return true;
    if (plugin->IsUnloadPending())
        return false;
    bool failed = plugin->Unload();
    if (plugin->IsUnloadPending())
        return false;
    if (failed)
        DisablePlugin(plugin, true);
    return true;
}

// Re-checks one name that must already be in localPlugins and returns whether the plug-in changed.
// Missing, conflicting or failed installations are handled before the examine test, so they apply
// even when nothing would be examined.
bool CPluginHandler::ScanEntry(const tlib::TString& name, bool isNew, bool force) {
    CPluginInstance* plugin = localPlugins[name];
    SInstallation found = Inspect(GetPluginsFolder(), name);
    CPluginData* local = plugin->GetLocalVersion();
    FILETIME stored = plugin->GetLastWrite();
    bool examine;
    if (isNew)
        examine = true;
    else if (plugin->IsInvalid())
        examine = force;
    else
        examine = CompareFileTime(&found.lastWrite, &stored) != 0 || !local ||
                  local->folderForm != found.folderForm;
    if (found.failed || found.conflict || !found.found) {
        // A pending unload leaves the plug-in untouched until a later scan.
        if (!UnloadForScan(plugin))
            return false;
        if (found.failed)
            return MarkInvalid(plugin, REASON_INVALID_DLL,
                               "CPluginHandler::DoRefresh() - Plug-in not changed");
        if (found.conflict)
            return SetPathConflict(plugin);
        return SetPluginFileMissing(plugin);
    }
    // Still installed and unchanged: the plug-in keeps its state and no change is reported.
    if (!examine)
        return false;
    if (!UnloadForScan(plugin))
        return false;
    return Discover(plugin, found.folderForm, found.libraryPath, found.lastWrite);
}

// Lists the Plug-ins folder and reconciles localPlugins with it, returning whether anything
// changed. A listing error other than absence raises before any state is touched.
bool CPluginHandler::DoRefresh(bool force) {
    tlib::TString folder = GetPluginsFolder();
    std::vector<SFolderEntry> entries;
    DWORD error = fileSystem.ListFolder(folder, entries);
    if (error != 0 && !IsMissing(error))
        throw fw::Exception("CPluginHandler::DoRefresh() - FindFirstFile() failed");

    // Starts with every local name; names met in the folder are erased, so what remains at the end
    // is gone from disk.
    std::set<std::wstring> notSeen;
    tlib::TArray<tlib::TString> localNames = localPlugins.GetKeys();
    for (int i = 0; i < localNames._GetCount(); i++)
        notSeen.insert(std::wstring(localNames[i].GetData(), localNames[i].length));
    // Keeps each name once when both N.dll and directory N are listed; Inspect sees both forms
    // anyway and reports the conflict.
    std::set<std::wstring> handled;
    bool changed = false;

    for (const SFolderEntry& entry : entries) {
        std::wstring raw(entry.name.GetData(), entry.name.length);
        std::wstring name;
        if (entry.directory) {
            if (raw == L"." || raw == L"..")
                continue;
            name = raw;
        } else {
            // A file counts only with a .dll extension, compared without case.
            const wchar_t* extension = PathFindExtensionW(raw.c_str());
            if (lstrcmpiW(extension, L".dll") != 0)
                continue;
            // Strips the four characters of the extension, e.g. "Spell.DLL" becomes "Spell"; a
            // file named ".dll" leaves an empty name, skipped below.
            name = raw.substr(0, raw.size() - 4);
        }
        if (name.empty() || !handled.insert(name).second)
            continue;
        tlib::TString key(static_cast<uint32_t>(name.size()), name.data());
        bool isNew = !localPlugins.HasKey(key);
        // A name new to this computer reuses the instance Plugin.dat stored for it, keeping its
        // versions and use counts; otherwise a fresh instance with no versions and an empty
        // library path is made.
        if (isNew) {
            CPluginInstance* plugin;
            if (plugins.HasKey(key)) {
                plugin = plugins[key];
            } else {
                plugin = new CPluginInstance(this, tlib::TString(), key,
                                             tlib::TFastArray<CPluginData*>());
                // Nothing owns the new instance until the map holds it, so it is deleted here if
                // the insert raises.
                try {
                    plugins.Set(key, plugin);
                } catch (...) {
                    delete plugin;
                    throw;
                }
            }
            localPlugins.Set(key, plugin);
            // A stored plug-in keeps its menu place; a new one goes to the end.
            if (!pluginOrder.Contains(plugin))
                pluginOrder.Add(plugin);
            // A new entry counts as a change whatever ScanEntry returns, since it was just added
            // to localPlugins.
            ScanEntry(key, true, force);
            changed = true;
        } else {
            notSeen.erase(name);
            if (ScanEntry(key, false, force))
                changed = true;
        }
    }

    // Local plug-ins no longer in the folder are deleted once unloaded; one whose unload is
    // pending stays for a later scan.
    for (const std::wstring& name : notSeen) {
        tlib::TString key(static_cast<uint32_t>(name.size()), name.data());
        if (!localPlugins.HasKey(key))
            continue;
        CPluginInstance* plugin = localPlugins[key];
        if (!UnloadForScan(plugin))
            continue;
        DeletePlugin(plugin);
        changed = true;
    }
    PurgeGivenBack();
    return changed;
}

// Runs once per load: swapping the set out empties givenBackAtStart, so later scans find nothing
// here. A plug-in the scan did not adopt again loses its unused versions, and when
// DeleteUnusedVersions returns false it leaves the order and the map and is destroyed.
void CPluginHandler::PurgeGivenBack() {
    std::set<std::wstring> names;
    names.swap(givenBackAtStart);
    for (const std::wstring& name : names) {
        tlib::TString key(static_cast<uint32_t>(name.size()), name.data());
        if (!plugins.HasKey(key))
            continue;
        CPluginInstance* plugin = plugins[key];
        if (plugin->IsLocal())
            continue;
        if (!plugin->DeleteUnusedVersions()) {
            RemoveFromOrder(plugin);
            plugins.Remove(key);
            DestroyInstance(plugin);
        }
    }
}

// Re-examines one plug-in outside a scan and returns whether something changed, updating the
// plug-in list when it did. Attribute lookups that fail other than by absence raise; a plug-in
// with neither form is deleted only if local.
bool CPluginHandler::Discover(CPluginInstance* plugin) {
    tlib::TString folder = GetPluginsFolder();
    const tlib::TString& name = plugin->GetName();
    tlib::TString filePath = folder + Text(L"\\") + name + Text(L".dll");
    tlib::TString folderPath = folder + Text(L"\\") + name;

    DWORD fileAttributes = GetFileAttributesW(filePath.GetData());
    if (fileAttributes == INVALID_FILE_ATTRIBUTES && !IsMissing(GetLastError()))
        throw fw::Exception("CPluginHandler::Discover() - GetFileAttributes() failed (1)");
    DWORD folderAttributes = GetFileAttributesW(folderPath.GetData());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES && !IsMissing(GetLastError()))
        throw fw::Exception("CPluginHandler::Discover() - GetFileAttributes() failed (0)");
    bool fileForm =
        fileAttributes != INVALID_FILE_ATTRIBUTES && !(fileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    bool folderForm = folderAttributes != INVALID_FILE_ATTRIBUTES &&
                      (folderAttributes & FILE_ATTRIBUTE_DIRECTORY);

    if (!fileForm && !folderForm) {
        if (!plugin->IsLocal())
            return false;
        if (!UnloadForScan(plugin))
            return false;
        DeletePlugin(plugin);
        UpdatePluginList();
        return true;
    }
    if (fileForm && folderForm) {
        if (!UnloadForScan(plugin))
            return false;
        if (!SetPathConflict(plugin))
            return false;
        UpdatePluginList();
        return true;
    }
    // A loaded library is only unloaded here, not examined; a failed unload that completes
    // disables the plug-in, otherwise nothing is reported.
    if (plugin->HasModule()) {
        if (plugin->IsUnloadPending())
            return false;
        bool failed = plugin->Unload();
        if (failed && !plugin->IsUnloadPending()) {
            DisablePlugin(plugin, true);
            return true;
        }
        return false;
    }
    tlib::TString libraryPath =
        fileForm ? filePath : folderPath + Text(L"\\") + name + Text(L".dll");
    // Opened without sharing only to read the last-write time; a failure raises instead of marking
    // the plug-in invalid.
    HANDLE file = CreateFileW(libraryPath.GetData(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw fw::Exception("CPluginHandler::Discover() - CreateFile() failed");
    FILETIME lastWrite;
    BOOL gotTime = GetFileTime(file, nullptr, nullptr, &lastWrite);
    CloseHandle(file);
    if (!gotTime)
        throw fw::Exception("CPluginHandler::Discover() - GetFileTime() failed");
    if (!Discover(plugin, folderForm, libraryPath, lastWrite))
        return false;
    UpdatePluginList();
    return true;
}
