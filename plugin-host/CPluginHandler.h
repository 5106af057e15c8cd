// CPluginHandler owns every plug-in the editor knows and is the one entry
// point through which the application reaches them. Four sets:
//   Plugins         every known plug-in by name (owns the instances);
//   PluginOrder     the menu order: every local plug-in once, and possibly
//                   plug-ins that are no longer local (kept in their place);
//   LocalPlugins    plug-ins installed on this computer, valid or invalid;
//   EnabledPlugins  exactly the plug-ins with a local version and the
//                   enabled flag set; they receive document calls.
// Names are compared exactly: renaming Tool.dll to tool.dll makes a new
// plug-in, as the stored files expect.
//
// The database (Plugin.dat in the roaming folder, PluginList.dat in the local
// one) is read once by Initialise and written after every change; see
// PluginDatabase.cpp. The folder scan is in PluginDiscovery.cpp.
//
// Everything runs on the user-interface thread. An instance is never deleted
// while it is held (a call into it is running): it is parked until the
// handler is deleted.
#pragma once

#include "plugin-host/CPluginInstance.h"
#include "plugin-host/IPluginFileSystem.h"
#include "plugin-host/IPluginHostEnvironment.h"

#include "base/TFastArray.h"
#include "base/TStringMap.h"

#include <set>
#include <string>
#include <vector>

class CPluginHandler {
public:
    // The file system defaults to the real one.
    CPluginHandler(IPluginHostEnvironment& environment, IPluginInterfaceFactory& factory,
                   IPluginFileSystem* fileSystem = nullptr);
    ~CPluginHandler();
    CPluginHandler(const CPluginHandler&) = delete;
    CPluginHandler& operator=(const CPluginHandler&) = delete;

    // Start-up: reads the options and the database and, by option, scans
    // the Plug-ins folder. A damaged database never ends the program: what
    // is damaged is dropped and the file rewritten, and a file that cannot
    // be read is reported while the plug-ins are found again by the scan.
    void Initialise();
    // Reads both files, dropping what is damaged.
    void LoadPluginList();
    // Writes both files; a failure is reported to the user, never raised.
    void SavePluginList();

    bool DoRefresh(bool force);
    void Refresh(bool force);
    void BeginUpdate();
    void EndUpdate();
    void UpdatePluginList();

    bool Discover(CPluginInstance* plugin);
    bool Discover(CPluginInstance* plugin, bool folderForm, tlib::TString libraryPath,
                  FILETIME lastWrite);
    void DeletePlugin(CPluginInstance* plugin);
    bool SetPathConflict(CPluginInstance* plugin);
    bool SetPluginFileMissing(CPluginInstance* plugin);
    void PluginChanged(CPluginInstance* plugin);
    void SetPluginEnabled(CPluginInstance* plugin, bool enabled);
    void DisablePlugin(CPluginInstance* plugin, bool runtimeError);
    void SetShortcutKeyMap(CPluginData* data, const tlib::TStringMap<CShortcutKey>& keys);
    void SetPluginOrder(const tlib::TFastArray<CPluginInstance*>& order);

    tlib::TFastArray<CPluginInstance*> GetPlugins() const;
    tlib::TFastArray<CPluginInstance*> GetPluginOrder() const { return CopyOrder(); }
    tlib::TFastArray<IMenuPlugin*> GetMenuPlugins() const;
    IMenuPlugin* GetMenuPlugin(int index) const;
    // True when not found. Major 0xFFFFFFFF asks for the local version.
    bool GetPluginData(tlib::TString name, uint32_t major, uint32_t minor, CPluginInstance*& plugin,
                       CPluginData*& data) const;

    void DocumentCreate(CDocument* document);
    bool DocumentDelete(CDocument* document);
    bool DocumentReload(CDocument* document);
    void BeginBatch();
    void EndBatch();
    bool GetSaveHandlers(CDocument* document);
    // The plug-ins, in menu order, that a save begun now would call for
    // save handlers.
    tlib::TFastArray<CPluginInstance*> GetSavePlugins() const;

    // For the instances and the tests.
    IPluginHostEnvironment& GetEnvironment() { return environment; }
    IPluginInterfaceFactory& GetInterfaceFactory() { return factory; }
    bool IsLoaded() const { return loaded; }
    bool IsInUpdate() const { return inUpdate; }
    const tlib::TStringMap<CPluginInstance*>& GetAllPlugins() const { return plugins; }
    const tlib::TStringMap<CPluginInstance*>& GetLocalPlugins() const { return localPlugins; }
    const tlib::TStringMap<CPluginInstance*>& GetEnabledPlugins() const { return enabledPlugins; }
    tlib::TString GetPluginsFolder() const;

private:
    IPluginHostEnvironment& environment;
    IPluginInterfaceFactory& factory;
    CPluginFileSystem realFileSystem;
    IPluginFileSystem& fileSystem;

    bool loaded;
    bool refreshOnStartup;
    bool discoverNew;
    bool enableNew;
    tlib::TStringMap<CPluginInstance*> plugins;
    tlib::TFastArray<CPluginInstance*> pluginOrder;
    tlib::TStringMap<CPluginInstance*> localPlugins;
    tlib::TStringMap<CPluginInstance*> enabledPlugins;
    bool inUpdate;
    bool updatePending;

    // A database file exists but could not be read: neither file is
    // written in this run, so nothing the user had is overwritten.
    bool writesBlocked;
    // Something was dropped while reading: Initialise rewrites the files.
    bool databaseRepaired;
    // A write failed and the user was told; cleared by the next success.
    bool writeFailureShown;
    // Plug-ins whose use the discarded local list gave back; their unused
    // versions go after the first scan, unless the scan adopted them.
    std::set<std::wstring> givenBackAtStart;
    // Instances that were deleted from the sets while held.
    std::vector<CPluginInstance*> parked;

    tlib::TFastArray<CPluginInstance*> CopyOrder() const;
    void SyncEnabled(CPluginInstance* plugin);
    void RemoveFromOrder(CPluginInstance* plugin);
    void DestroyInstance(CPluginInstance* plugin);
    // Leaves every set and is deleted when no stored version remains.
    void ForgetIfUnused(CPluginInstance* plugin);
    bool MarkInvalid(CPluginInstance* plugin, uint32_t reason, const char* error);
    // Unloads a plug-in before the scan changes it. False when the unload
    // is pending behind a hold: the scan leaves the plug-in for next time.
    bool UnloadForScan(CPluginInstance* plugin);
    void PurgeGivenBack();
    // Part of the scan for one name.
    bool ScanEntry(const tlib::TString& name, bool isNew, bool force);

    // Database, see PluginDatabase.cpp.
    std::vector<uint8_t> BuildPluginFile() const;
    std::vector<uint8_t> BuildListFile() const;
    void WarnWriteFailure(const tlib::TString& path);
    // Reads one database file whole; `bytes` stays empty when it is
    // missing, and a file that exists but cannot be read blocks the writes.
    void ReadDatabaseFile(bool roaming, const wchar_t* fileName, std::vector<uint8_t>& bytes);
};

// Opens and closes an update block; the block is closed also when the code
// inside raises.
class CPluginUpdateBlock {
public:
    explicit CPluginUpdateBlock(CPluginHandler& handler) : handler(handler) {
        handler.BeginUpdate();
    }
    ~CPluginUpdateBlock() {
        try {
            handler.EndUpdate();
        } catch (...) {
        }
    }

private:
    CPluginHandler& handler;
};
