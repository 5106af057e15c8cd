// One plug-in as the host knows it: every stored version (CPluginData), the
// version installed on this computer (the local version), whether it is
// valid, enabled and loaded, and while loaded its library and interface
// object. Owned by CPluginHandler, which it calls back when loading finds
// the library gone or changed and when a call failed.
//
// Versions and use counts: Plugin.dat may be shared by several computers.
// Each version counts the computers that have it as their local version.
// Giving a version up normally deletes it at use count 0; a version whose
// use was only given back because this computer's copy failed (a run-time
// error, a library that cannot be loaded) is kept at 0 with the user's keys,
// so that it is adopted again (+1, keys intact) when the library is next
// examined with the same data.
//
// Holds: every call into the interface object holds the plug-in for its
// duration (nested message loops included), and the interface hosts hold it
// for background operations and live save handlers. An Unload asked for
// while the plug-in is held is pending: no new call enters the plug-in, and
// the DocumentDelete and Close calls, FreeLibrary and the deletion of the
// interface object run when the last hold is released.
//
// Faults: a plug-in whose code faulted (an exception it left unhandled, a
// hardware fault among them, or a broken calling convention) in a call of
// the host (an export called on the user-interface thread or on the worker
// of its background operation, its DllMain run by loading or freeing the
// library, a 0.0 plug-in's ItemName at discovery), or outside one (the
// procedure of its window, a timer procedure, a thread of its own: see
// CPluginFaultGuard), is invalid with reason 22 until the program ends. Its
// state is unknown, so the host calls none of its code again: no export
// (not even Close), no FreeLibrary (which would run its DllMain; the
// library stays loaded), and discovery does not load or examine the
// library again; its windows on the user-interface thread are destroyed
// without their code running and its timer procedures are no longer
// called. Its host-side interface object is still deleted. What the host
// does not call can still run the plug-in's code: a worker of its own that
// was already in its background operation (until that returns), threads it
// started itself that do not fault and their windows, and its DllMain,
// which the system calls when a thread starts or ends and when the program
// ends.
#pragma once

#include "plugin-host/CPluginData.h"
#include "plugin-host/IMenuPlugin.h"
#include "plugin-host/IPluginInterface.h"

#include "base/TFastArray.h"

#include <windows.h>

#include <functional>

class CPluginHandler;

class CPluginInstance : public IMenuPlugin {
public:
    // A valid local plug-in whose local version is the stored version with
    // that number ("CPluginInstance::CPluginInstance() - Invalid plug-in"
    // when there is none). Takes the versions.
    CPluginInstance(CPluginHandler* handler, tlib::TString libraryPath, tlib::TString name,
                    uint32_t major, uint32_t minor, bool enabled, FILETIME lastWrite,
                    const tlib::TFastArray<CPluginData*>& versions);
    // An invalid local plug-in.
    CPluginInstance(CPluginHandler* handler, tlib::TString libraryPath, tlib::TString name,
                    uint32_t reason, const tlib::TFastArray<CPluginData*>& versions);
    // A plug-in that is not local (versions may be empty).
    CPluginInstance(CPluginHandler* handler, tlib::TString libraryPath, tlib::TString name,
                    const tlib::TFastArray<CPluginData*>& versions);
    virtual ~CPluginInstance();
    CPluginInstance(const CPluginInstance&) = delete;
    CPluginInstance& operator=(const CPluginInstance&) = delete;

    const tlib::TString& GetName() const { return name; }
    const tlib::TString& GetLibraryPath() const { return libraryPath; }
    FILETIME GetLastWrite() const { return lastWrite; }
    const tlib::TFastArray<CPluginData*>& GetVersions() const { return versions; }
    CPluginData* GetLocalVersion() const { return localVersion; }
    CPluginData* FindVersion(uint32_t major, uint32_t minor) const;
    bool HasLocalVersion() const { return localVersion != nullptr; }
    bool IsInvalid() const { return invalid; }
    bool IsValid() const { return !invalid; }
    // Local: has a local version or is invalid (an installation defect).
    bool IsLocal() const { return localVersion || invalid; }
    bool IsEnabled() const { return localVersion && enabled; }
    bool GetEnabledFlag() const { return enabled; }
    // Loaded and not on its way out.
    bool IsLoaded() const { return module && !unloadPending; }
    bool HasModule() const { return module != nullptr; }
    bool IsUnloadPending() const { return unloadPending; }
    HMODULE GetModule() const { return module; }
    uint32_t GetInvalidReason() const;
    tlib::TString GetDisplayName() const;
    tlib::TString GetPluginDirectory() const;

    // Examines the library at discovery; true when that changed the plug-in.
    bool Discover(bool folderForm, tlib::TString libraryPath, FILETIME lastWrite, bool enableNew);
    uint8_t Load();
    // True when a DocumentDelete or Close failed. False also when the
    // unload is pending behind a hold.
    bool Unload();
    void SetRuntimeError();
    // Its code faulted on some thread: see above. SetRuntimeError follows.
    void NoteFault() { faulted = true; }
    bool HasFaulted() const { return faulted; }
    // The last call failed because another plug-in's fault ended it.
    bool WasInterrupted() const { return interrupted; }
    void RemoveLocalVersion();
    // Gives up the local version and becomes invalid with `reason`; true
    // when that changed the plug-in.
    bool MarkInvalid(uint32_t reason);
    bool SetEnabled(bool enabled);
    // The local list that made this plug-in local was discarded: the use
    // it held is given back (the version is kept) and the plug-in is no
    // longer local, enabled or invalid.
    void GiveBackLocalRecord();
    // Deletes the stored versions that no computer uses; false when the
    // plug-in is left without versions.
    bool DeleteUnusedVersions();

    void BeginBatch() {
        inBatch = true;
        loadFailedInBatch = false;
    }
    void EndBatch() { inBatch = false; }

    void DocumentCreate(CDocument* document);
    bool DocumentDelete(CDocument* document);
    uint8_t DocumentReload(CDocument* document);
    uint8_t GetSaveHandlers(CDocument* document, tlib::TArray<ISaveHandler*>& handlers);
    // Whether a save begun now would call this plug-in for save handlers.
    bool TakesPartInSaves() const;

    // IMenuPlugin
    std::string GetMenuName() override;
    CPluginMenu* GetMenu() override;
    tlib::TStringMap<CShortcutKey> GetMenuShortcutKeyMap() override;
    uint8_t MenuCommand(CDocument* document) override;
    uint8_t MenuItemClick(CDocument* document, tlib::TString item) override;
    uint8_t CheckItemClick(CDocument* document, tlib::TString item, bool checked) override;
    uint8_t RadioItemClick(CDocument* document, tlib::TString item,
                           tlib::TString previous) override;

    // Holds for background operations and live save handlers. The release
    // of the last hold runs a pending unload.
    void Hold() { holds++; }
    void ReleaseHold();
    bool IsHeld() const { return holds > 0; }

private:
    CPluginHandler* handler;
    tlib::TString name;
    tlib::TFastArray<CPluginData*> versions;
    CPluginData* localVersion;
    bool invalid;
    uint32_t invalidReason;
    bool enabled;
    tlib::TString libraryPath;
    FILETIME lastWrite;
    HMODULE module;
    IPluginInterface* pluginInterface;
    bool inBatch;
    bool loadFailedInBatch;
    int holds;
    bool unloadPending;
    bool unloading;
    // The library could not be loaded on this run: the examination that
    // makes the plug-in valid again keeps the user's enabled choice.
    bool keepEnabledChoice;
    bool faulted = false;
    bool interrupted = false;

    // 0 unchanged, 2 invalid, 3 changed.
    uint8_t Merge(HMODULE& module, bool folderForm);
    // Gives the local version up: its use count drops by one and, unless
    // `keep`, it is deleted at 0.
    void ReleaseLocalVersion(bool keep);
    void AdoptLocalVersion(CPluginData* version);
    void DeleteVersion(CPluginData* version);
    // Runs one call into the plug-in under a hold; an exception counts as a
    // failure. A plug-in with no interface or an unload pending is not
    // called (not a failure).
    bool Call(const std::function<bool(IPluginInterface*)>& call);
    // The document calls, Close, FreeLibrary and deletion of the interface.
    bool FinishUnload();
    // Frees a library (which runs its DllMain) inside the call wrapper; a
    // faulted plug-in's library is never freed.
    void ReleaseLibrary(HMODULE library);
    // Checks for the click slots; returns a result byte when the call must
    // not reach the plug-in, -1 when it may.
    int PrepareClick();
};
