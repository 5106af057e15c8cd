// Plugin.dat (roaming folder: every known plug-in, its versions, menus, the
// user's keys and the menu order) and PluginList.dat (local folder: what is
// installed on this computer). Both little-endian, without header; strings
// are a u32 count and UTF-16 units.
//
// Both files are untrusted input. Reading is bounded (nothing is reserved
// from a stored count, lengths are checked against the bytes left) and
// forgiving: a damaged entry is dropped, a structural break ends the
// reading of that file and keeps what was complete before it, and a file
// from which anything was dropped is rewritten by Initialise. The handler
// takes the result only when both files were read.
//
// A flag byte is 0 or 1; any other value makes its entry damaged (a key, a
// version, a local record), read by its layout as nonzero and then dropped:
// half-valid entries would keep wrong paths and use counts for good. This
// computer's use of a version whose local record was dropped is given back,
// so the scan that finds the library again counts it once.
//
// Every read runs inside the data-file guard: whatever it raises counts as
// a structural break of that file (a failure while building the instances
// drops the whole database), never as an error of the start-up.
//
// Writing goes through IPluginFileSystem::WriteFileAtomically: a failure
// keeps the old file, is told to the user once until a save succeeds, and
// never raises. PluginList.dat is not written when Plugin.dat failed. A file
// that exists but cannot be read blocks all writes of the run.
#include "plugin-host/CPluginHandler.h"

#include "plugin-host/ByteReader.h"
#include "plugin-host/ByteWriter.h"
#include "plugin-host/CMenuLoader.h"

#include "base/DataFileGuard.h"
#include "framework/Exception.h"
#include "framework/Strings.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

const uint32_t NoOrder = 0xFFFFFFFFu;

tlib::TString Text(const wchar_t* s) {
    return tlib::TString(static_cast<uint32_t>(wcslen(s)), s);
}

std::wstring Wide(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.length);
}

tlib::TString FromAnsi(const std::string& s) {
    std::wstring w = fw::AnsiToWide(s);
    return tlib::TString(static_cast<uint32_t>(w.size()), w.data());
}

std::string ToAnsi(const tlib::TString& s) {
    return fw::WideToAnsi(Wide(s));
}

// A name no entry of the Plug-ins folder could have.
bool IsPluginName(const tlib::TString& name) {
    std::wstring s = Wide(name);
    if (s.empty() || s == L"." || s == L"..")
        return false;
    for (wchar_t c : s)
        if (c < 0x20 || wcschr(L"\\/:*?\"<>|", c))
            return false;
    return true;
}

enum EReadResult { FILE_MISSING, FILE_READ, FILE_UNREADABLE };

EReadResult ReadWholeFile(const tlib::TString& path, std::vector<uint8_t>& bytes) {
    // Full sharing: the other build may replace the file at any moment.
    HANDLE file = CreateFileW(path.GetData(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FILE_MISSING
                                                                              : FILE_UNREADABLE;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000;
    // A file too large to be held counts as one that cannot be read.
    ok = ok && tlib::ReadDataFileGuarded([&] {
             bytes.resize(static_cast<size_t>(size.QuadPart));
             return true;
         });
    if (ok) {
        size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD got = 0;
            ok = ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got,
                          nullptr) &&
                 got > 0;
            done += got;
        }
    }
    CloseHandle(file);
    return ok ? FILE_READ : FILE_UNREADABLE;
}

// A flag byte: false at the end of the data; `damaged` is set for a value
// other than 0 or 1.
bool ReadFlag(CByteReader& in, bool& value, bool& damaged) {
    uint8_t byte;
    if (!in.U8(byte))
        return false;
    value = byte != 0;
    damaged = damaged || byte > 1;
    return true;
}

struct SLocalPlugin {
    bool invalid = false;
    uint32_t majorOrReason = 0;
    uint32_t minor = 0;
    bool enabled = false;
    FILETIME lastWrite{0, 0};
};

// The version that a dropped local record had on this computer.
struct SDroppedUse {
    uint32_t major, minor;
};

struct SStoredPlugin {
    tlib::TString name;
    uint32_t order = NoOrder;
    std::vector<std::unique_ptr<SPluginDataInfo>> versions;
};

// Reads a key's 12 bytes; false at the end of the data. `keep` is false for
// a key that must be dropped.
bool ReadKey(CByteReader& in, CShortcutKey& key, bool& keep) {
    uint32_t kind, number;
    uint8_t first, second, reserved;
    if (!in.U32(kind) || !in.U8(first) || !in.U8(second) || !in.U8(reserved) || !in.U8(reserved) ||
        !in.U32(number))
        return false;
    switch (kind) {
    case SHORTCUT_NONE:
        key = CShortcutKey();
        break;
    case SHORTCUT_LETTER:
        key = CShortcutKey(first != 0, second);
        break;
    case SHORTCUT_FUNCTION:
        key = CShortcutKey(first != 0, second != 0, number);
        break;
    default:
        key.kind = kind;
        break;
    }
    // The flags a kind uses (the first for both, the second for a function
    // key); a letter key's second byte is its letter.
    bool badFlag = (kind == SHORTCUT_LETTER || kind == SHORTCUT_FUNCTION) && first > 1;
    badFlag = badFlag || (kind == SHORTCUT_FUNCTION && second > 1);
    keep = !badFlag && key.IsWellFormed() && !IsReservedShortcutKey(key);
    return true;
}

// One version; false at a structural break. `keep` is false for a version
// that must be dropped.
bool ReadVersion(CByteReader& in, SPluginDataInfo& info, bool& keep, bool& dropped) {
    bool hasMenu, badFlag = false;
    tlib::TString displayName, description;
    if (!in.U32(info.useCount) || !ReadFlag(in, info.folderForm, badFlag) ||
        !in.U32(info.versionMajor) || !in.U32(info.versionMinor) || !in.U32(info.archMajor) ||
        !in.U32(info.archMinor) || !in.String(displayName) || !in.String(description) ||
        !ReadFlag(in, hasMenu, badFlag))
        return false;
    info.displayName = ToAnsi(displayName);
    info.description = ToAnsi(description);
    keep =
        info.archMajor == 0 && (info.archMinor == 0 || info.archMinor == 2 || info.archMinor == 3);
    if (hasMenu) {
        uint32_t blockSize;
        if (!in.U32(blockSize) || blockSize > in.Left())
            return false;
        const uint8_t* block = in.Skip(blockSize);
        try {
            info.menu.reset(CMenuLoader(block, blockSize).Load());
        } catch (CMenuException&) {
            keep = false;
        }
    }
    if (!ReadFlag(in, info.saveEvents, badFlag))
        return false;
    keep = keep && !badFlag;
    uint32_t keyCount;
    if (!in.U32(keyCount))
        return false;
    for (uint32_t k = 0; k < keyCount; k++) {
        tlib::TString item;
        CShortcutKey key;
        bool keepKey;
        if (!in.String(item) || !ReadKey(in, key, keepKey))
            return false;
        if (!keepKey || info.shortcutKeys.HasKey(item)) {
            dropped = true;
            continue;
        }
        info.shortcutKeys.Set(item, key);
    }
    return true;
}

// One plug-in of Plugin.dat; false at a structural break.
bool ReadStoredPlugin(CByteReader& in, SStoredPlugin& plugin, bool& dropped) {
    uint32_t versionCount;
    if (!in.String(plugin.name) || !in.U32(plugin.order) || !in.U32(versionCount))
        return false;
    for (uint32_t v = 0; v < versionCount; v++) {
        std::unique_ptr<SPluginDataInfo> info(new SPluginDataInfo());
        bool keep = true;
        if (!ReadVersion(in, *info, keep, dropped))
            return false;
        info->name = plugin.name;
        bool duplicate = false;
        for (auto& other : plugin.versions)
            duplicate = duplicate || (other->versionMajor == info->versionMajor &&
                                      other->versionMinor == info->versionMinor);
        if (!keep || duplicate) {
            dropped = true;
            continue;
        }
        plugin.versions.push_back(std::move(info));
    }
    std::stable_sort(
        plugin.versions.begin(), plugin.versions.end(),
        [](const std::unique_ptr<SPluginDataInfo>& a, const std::unique_ptr<SPluginDataInfo>& b) {
            return a->versionMajor != b->versionMajor ? a->versionMajor < b->versionMajor
                                                      : a->versionMinor < b->versionMinor;
        });
    return true;
}

// The records of PluginList.dat, each name once (the first record of a
// name counts). `droppedUses` receives the version of each
// valid record dropped for a damaged flag.
void ReadLocalList(const std::vector<uint8_t>& bytes, std::map<std::wstring, SLocalPlugin>& records,
                   std::map<std::wstring, SDroppedUse>& droppedUses, bool& dropped) {
    CByteReader in(bytes.data(), bytes.size());
    uint32_t count;
    if (!in.U32(count)) {
        dropped = dropped || !bytes.empty();
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        tlib::TString name;
        bool badFlag = false;
        SLocalPlugin record;
        if (!in.String(name) || !ReadFlag(in, record.invalid, badFlag)) {
            dropped = true;
            return;
        }
        bool complete;
        if (record.invalid) {
            complete = in.U32(record.majorOrReason);
        } else {
            uint32_t low, high;
            complete = in.U32(record.majorOrReason) && in.U32(record.minor) &&
                       ReadFlag(in, record.enabled, badFlag) && in.U32(low) && in.U32(high);
            record.lastWrite.dwLowDateTime = low;
            record.lastWrite.dwHighDateTime = high;
        }
        if (!complete) {
            dropped = true;
            return;
        }
        if (!IsPluginName(name) || records.count(Wide(name))) {
            dropped = true;
            continue;
        }
        if (badFlag) {
            dropped = true;
            if (!record.invalid && !droppedUses.count(Wide(name)))
                droppedUses[Wide(name)] = SDroppedUse{record.majorOrReason, record.minor};
            continue;
        }
        records[Wide(name)] = record;
    }
}

void ReadStoredPlugins(const std::vector<uint8_t>& bytes,
                       std::vector<std::unique_ptr<SStoredPlugin>>& stored, bool& dropped) {
    CByteReader in(bytes.data(), bytes.size());
    uint32_t count;
    if (!in.U32(count)) {
        dropped = dropped || !bytes.empty();
        return;
    }
    std::set<std::wstring> seen;
    for (uint32_t i = 0; i < count; i++) {
        std::unique_ptr<SStoredPlugin> plugin(new SStoredPlugin());
        if (!ReadStoredPlugin(in, *plugin, dropped)) {
            dropped = true;
            return;
        }
        if (!IsPluginName(plugin->name) || !seen.insert(Wide(plugin->name)).second) {
            dropped = true;
            continue;
        }
        stored.push_back(std::move(plugin));
    }
}

// What the two files held, as read.
struct SDatabaseRead {
    std::map<std::wstring, SLocalPlugin> records;
    std::map<std::wstring, SDroppedUse> droppedUses;
    std::vector<std::unique_ptr<SStoredPlugin>> stored;
};

void ParseDatabase(const std::vector<uint8_t>& listBytes, const std::vector<uint8_t>& pluginBytes,
                   SDatabaseRead& read, bool& dropped) {
    if (!tlib::ReadDataFileGuarded([&] {
            ReadLocalList(listBytes, read.records, read.droppedUses, dropped);
            return true;
        }))
        dropped = true;
    if (!tlib::ReadDataFileGuarded([&] {
            ReadStoredPlugins(pluginBytes, read.stored, dropped);
            return true;
        }))
        dropped = true;
}

// The working sets of a load; deletes its instances unless handed on.
struct SWorkingSets {
    tlib::TStringMap<CPluginInstance*> plugins, local, enabled;
    std::vector<CPluginInstance*> owned;
    std::multimap<uint32_t, CPluginInstance*> order;
    // Local plug-ins whose record was claimed, and those of them stored
    // without a place in the menu order.
    std::vector<CPluginInstance*> claimedLocal, unordered;
    ~SWorkingSets() { Clear(); }
    void Clear() {
        for (CPluginInstance* p : owned)
            delete p;
        owned.clear();
        plugins = local = enabled = tlib::TStringMap<CPluginInstance*>();
        order.clear();
        claimedLocal.clear();
        unordered.clear();
    }
};

// Takes the local record of a stored plug-in out of `records`; false when
// it has none. A valid record whose version was not stored does not count
// (the scan finds the plug-in again); the stored version it names gets
// this computer's use back if damage had taken it.
bool ClaimRecord(SStoredPlugin& plugin, std::map<std::wstring, SLocalPlugin>& records,
                 SLocalPlugin& record, bool& folderForm, bool& dropped) {
    auto found = records.find(Wide(plugin.name));
    if (found == records.end())
        return false;
    record = found->second;
    records.erase(found);
    if (record.invalid)
        return true;
    bool versionFound = false;
    for (auto& v : plugin.versions) {
        if (v->versionMajor == record.majorOrReason && v->versionMinor == record.minor) {
            versionFound = true;
            folderForm = v->folderForm;
            // This computer's use counts: a damaged count of 0 would let
            // the version go while still installed.
            if (v->useCount == 0) {
                v->useCount = 1;
                dropped = true;
            }
        }
    }
    if (!versionFound)
        dropped = true;
    return versionFound;
}

// This computer's record of the plug-in was dropped: the use it held goes
// back (the version is kept until the scan), so finding the library again
// counts this computer once, not twice.
void GiveBackDroppedUse(SStoredPlugin& plugin, const SDroppedUse& use,
                        std::set<std::wstring>& givenBack) {
    for (auto& v : plugin.versions) {
        if (v->versionMajor == use.major && v->versionMinor == use.minor && v->useCount > 0) {
            v->useCount--;
            givenBack.insert(Wide(plugin.name));
        }
    }
}

// The instance of one stored plug-in, with its local record when it has one.
CPluginInstance* NewInstance(CPluginHandler* owner, const tlib::TString& libraryPath,
                             const SStoredPlugin& plugin, const SLocalPlugin* record) {
    tlib::TFastArray<CPluginData*> versions;
    try {
        for (auto& v : plugin.versions)
            versions.Add(new CPluginData(*v));
        if (!record)
            return new CPluginInstance(owner, libraryPath, plugin.name, versions);
        if (record->invalid)
            return new CPluginInstance(owner, libraryPath, plugin.name, record->majorOrReason,
                                       versions);
        return new CPluginInstance(owner, libraryPath, plugin.name, record->majorOrReason,
                                   record->minor, record->enabled, record->lastWrite, versions);
    } catch (...) {
        for (int i = 0; i < versions._GetCount(); i++)
            delete versions[i];
        throw;
    }
}

// Builds the instances of everything read into `work`; may raise (a failed
// allocation), leaving what it built in `work`. Claimed records leave
// `read.records`.
void BuildPlugins(CPluginHandler* owner, const tlib::TString& programFolder, SDatabaseRead& read,
                  std::set<std::wstring>& givenBack, SWorkingSets& work, bool& dropped) {
    for (auto& sp : read.stored) {
        SLocalPlugin record;
        bool folderForm = false;
        bool hasRecord = ClaimRecord(*sp, read.records, record, folderForm, dropped);
        auto droppedUse = read.droppedUses.find(Wide(sp->name));
        if (!hasRecord && droppedUse != read.droppedUses.end())
            GiveBackDroppedUse(*sp, droppedUse->second, givenBack);
        tlib::TString libraryPath =
            programFolder + Text(L"Plug-ins\\") + sp->name +
            (folderForm ? Text(L"\\") + sp->name + Text(L".dll") : Text(L".dll"));
        CPluginInstance* plugin =
            NewInstance(owner, libraryPath, *sp, hasRecord ? &record : nullptr);
        work.owned.push_back(plugin);
        work.plugins.Set(sp->name, plugin);
        if (hasRecord) {
            work.local.Set(sp->name, plugin);
            work.claimedLocal.push_back(plugin);
            if (plugin->IsEnabled())
                work.enabled.Set(sp->name, plugin);
        }
        if (sp->order != NoOrder)
            work.order.insert(std::make_pair(sp->order, plugin));
        else if (hasRecord)
            work.unordered.push_back(plugin);
    }
}

} // namespace

void CPluginHandler::WarnWriteFailure(const tlib::TString& path) {
    if (writeFailureShown)
        return;
    writeFailureShown = true;
    environment.Warn("The plug-in database file \"" + ToAnsi(path) +
                     "\" could not be written. The previous file was kept.");
}

void CPluginHandler::ReadDatabaseFile(bool roaming, const wchar_t* fileName,
                                      std::vector<uint8_t>& bytes) {
    tlib::TString folder;
    bool available = false;
    // A folder that cannot even be looked up may hold the file: it counts
    // as a file that cannot be read.
    bool lookedUp = tlib::ReadDataFileGuarded([&] {
        available = roaming ? environment.GetRoamingDataFolder(false, folder)
                            : environment.GetLocalDataFolder(false, folder);
        return true;
    });
    if (lookedUp && !available)
        return;
    tlib::TString path = lookedUp ? folder + Text(fileName) : Text(fileName);
    if (!lookedUp || ReadWholeFile(path, bytes) == FILE_UNREADABLE) {
        bytes.clear();
        if (!writesBlocked)
            environment.Warn("The plug-in database file \"" + ToAnsi(path) +
                             "\" cannot be read. Changes to the plug-ins will not be saved "
                             "until Quillbox is started again.");
        writesBlocked = true;
    }
}

void CPluginHandler::LoadPluginList() {
    if (loaded)
        throw fw::Exception("CPluginHandler::LoadPluginList() - Plug-in list already loaded");
    bool dropped = false;
    std::vector<uint8_t> listBytes, pluginBytes;
    ReadDatabaseFile(false, L"PluginList.dat", listBytes);
    ReadDatabaseFile(true, L"Plugin.dat", pluginBytes);
    SDatabaseRead read;
    ParseDatabase(listBytes, pluginBytes, read, dropped);

    SWorkingSets work;
    tlib::TString programFolder = environment.GetProgramFolder();
    if (!tlib::ReadDataFileGuarded([&] {
            BuildPlugins(this, programFolder, read, givenBackAtStart, work, dropped);
            return true;
        })) {
        // Nothing of the database is trusted: it reads as empty and is
        // written anew.
        work.Clear();
        read.records.clear();
        givenBackAtStart.clear();
        dropped = true;
    }

    if (!read.records.empty()) {
        // The local list does not belong to this Plugin.dat: it is
        // discarded (the next save replaces it) and the installed plug-ins
        // are adopted again by the first scan.
        dropped = true;
        for (CPluginInstance* plugin : work.claimedLocal) {
            plugin->GiveBackLocalRecord();
            givenBackAtStart.insert(Wide(plugin->GetName()));
        }
        work.local = tlib::TStringMap<CPluginInstance*>();
        work.enabled = tlib::TStringMap<CPluginInstance*>();
    }

    tlib::TFastArray<CPluginInstance*> order;
    for (auto& entry : work.order)
        order.Add(entry.second);
    if (read.records.empty()) {
        // Every local plug-in has a place in the menu: one stored without
        // goes to the end.
        for (CPluginInstance* plugin : work.unordered) {
            order.Add(plugin);
            dropped = true;
        }
    }

    plugins = work.plugins;
    localPlugins = work.local;
    enabledPlugins = work.enabled;
    pluginOrder = order;
    work.owned.clear();
    loaded = true;
    databaseRepaired = dropped;
}

std::vector<uint8_t> CPluginHandler::BuildPluginFile() const {
    CByteWriter out;
    tlib::TArray<CPluginInstance*> all = plugins.GetValues();
    out.U32(static_cast<uint32_t>(all._GetCount()));
    for (int i = 0; i < all._GetCount(); i++) {
        CPluginInstance* plugin = all[i];
        out.String(plugin->GetName());
        int position = pluginOrder.IndexOf(plugin);
        out.U32(position < 0 ? NoOrder : static_cast<uint32_t>(position));
        const tlib::TFastArray<CPluginData*>& versions = plugin->GetVersions();
        out.U32(static_cast<uint32_t>(versions._GetCount()));
        for (int v = 0; v < versions._GetCount(); v++) {
            CPluginData* data = versions[v];
            out.U32(data->useCount);
            out.U8(data->folderForm ? 1 : 0);
            out.U32(data->versionMajor);
            out.U32(data->versionMinor);
            out.U32(data->archMajor);
            out.U32(data->archMinor);
            out.String(FromAnsi(data->displayName));
            out.String(FromAnsi(data->description));
            out.U8(data->menu ? 1 : 0);
            if (data->menu) {
                std::vector<uint8_t> block = data->menu->Serialise();
                out.U32(static_cast<uint32_t>(block.size()));
                out.Bytes(block.data(), block.size());
            }
            out.U8(data->saveEvents ? 1 : 0);
            tlib::TStringMap<CShortcutKey> keys = data->GetShortcutKeyMap();
            tlib::TArray<tlib::TString> names = keys.GetKeys();
            out.U32(static_cast<uint32_t>(names._GetCount()));
            for (int k = 0; k < names._GetCount(); k++) {
                const CShortcutKey& key = keys[names[k]];
                out.String(names[k]);
                // Field by field: the reserved bytes and the fields the
                // kind does not use are zero.
                out.U32(key.kind);
                out.U8(key.kind == SHORTCUT_NONE ? 0 : (key.first ? 1 : 0));
                out.U8(key.kind == SHORTCUT_LETTER     ? key.second
                       : key.kind == SHORTCUT_FUNCTION ? (key.second ? 1 : 0)
                                                       : 0);
                out.U8(0);
                out.U8(0);
                out.U32(key.kind == SHORTCUT_FUNCTION ? key.number : 0);
            }
        }
    }
    return out.Take();
}

std::vector<uint8_t> CPluginHandler::BuildListFile() const {
    CByteWriter out;
    tlib::TArray<CPluginInstance*> local = localPlugins.GetValues();
    out.U32(static_cast<uint32_t>(local._GetCount()));
    for (int i = 0; i < local._GetCount(); i++) {
        CPluginInstance* plugin = local[i];
        out.String(plugin->GetName());
        out.U8(plugin->IsInvalid() ? 1 : 0);
        if (plugin->IsInvalid()) {
            out.U32(plugin->GetInvalidReason());
            continue;
        }
        CPluginData* version = plugin->GetLocalVersion();
        out.U32(version ? version->versionMajor : 0);
        out.U32(version ? version->versionMinor : 0);
        out.U8(plugin->IsEnabled() ? 1 : 0);
        FILETIME time = plugin->GetLastWrite();
        out.U32(time.dwLowDateTime);
        out.U32(time.dwHighDateTime);
    }
    return out.Take();
}

void CPluginHandler::SavePluginList() {
    if (!loaded)
        throw fw::Exception("CPluginHandler::SavePluginList() - Plug-in list has not been loaded");
    if (writesBlocked)
        return;
    tlib::TString pluginPath = Text(L"Plugin.dat");
    tlib::TString listPath = Text(L"PluginList.dat");
    try {
        tlib::TString folder;
        if (!environment.GetRoamingDataFolder(true, folder))
            return WarnWriteFailure(pluginPath);
        pluginPath = folder + pluginPath;
        if (!fileSystem.WriteFileAtomically(pluginPath, BuildPluginFile()))
            return WarnWriteFailure(pluginPath);
        if (!environment.GetLocalDataFolder(true, folder))
            return WarnWriteFailure(listPath);
        listPath = folder + listPath;
        if (!fileSystem.WriteFileAtomically(listPath, BuildListFile()))
            return WarnWriteFailure(listPath);
        writeFailureShown = false;
    } catch (...) {
        WarnWriteFailure(pluginPath);
    }
}
