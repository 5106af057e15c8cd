// CQBApp: the editor's one application object, reached through the global
// App. It owns the plug-in handler, the registry options, the open documents,
// the save in progress, the recent-documents list, the file-change listener
// and a hidden message-only window with its timers.
//
// Its operations are spread over files by topic:
//   CQBApp.cpp              construction, Initialise, Shutdown, data folders,
//                           temporary files, timers, posting, small services
//   CQBAppMessageWindow.cpp the message window's procedure
//   CQBAppDocuments.cpp     documents: create, close, paths, a file changed
//   CQBAppOpening.cpp       the roads into the program: command line, open
//                           dialog, drops, elevation and the relaunch
//   CQBAppRecent.cpp        the recent-documents list and its menus
//   CQBAppSave.cpp          the save state (BeginSave ... GetSaveHandler)
//   CQBAppWatch.cpp         the file-change listener and the documents' watch
//   CQBAppFileChanges.cpp   the file-changed dialog's actions and its life
//   CQBAppDialogs.cpp       ShowOptions
//   app/plugins/AppPlugins.cpp  the plug-in host: creation, deletion, its
//                           messages and the save refusal
//
// Everything runs on the user-interface thread, except PostMessage, which
// worker threads call too (it reads only MessageWindow, fixed after
// construction).
#pragma once

#include "app/CFileIdentity.h"
#include "app/TemporaryFiles.h"
#include "app/logic/FileChangeAction.h"
#include "base/IFileSink.h"
#include "base/TArray.h"
#include "base/TFastArray.h"
#include "base/THashTable.h"
#include "base/TString.h"
#include "base/TStringMap.h"
#include "base/WinApi.h"

#include <cstdint>
#include <functional>
#include <set>
#include <objidl.h>
#include <shellapi.h>
#include <string>
#include <vector>

class CDocument;
class CPluginHandler;
class CPluginInstance;
class CPluginDocumentAccess;
class CPluginInterfaceFactory;
class IPluginHostEnvironment;
class CRegistryOptions;
class CRecentDocument;
class CRecentDocuments;
class CSavePipeline;
class CFileChangeListener;
class ISaveHandler;
class TFileChangedForm;

namespace Codex {
class CFileSystem;
}

// Messages of the message window.
constexpr UINT WM_PLUGIN_INVOKE = WM_USER + 0;
constexpr UINT WM_PLUGIN_THREAD_DONE = WM_USER + 1;
constexpr UINT WM_PLUGINS_CHANGED = WM_USER + 2;
constexpr UINT WM_FILES_CHANGED = WM_USER + 3;
constexpr UINT WM_FILE_CHANGE_ERROR = WM_USER + 4;
constexpr UINT WM_SHOW_FILE_CHANGED_FORM = WM_USER + 5;
constexpr UINT WM_CLOSE_FILE_CHANGED_FORM = WM_USER + 6;
constexpr UINT WM_PLUGIN_FAULT = WM_USER + 7;
// wParam: a document's Id; lParam: 1 when its watch reported a change.
constexpr UINT WM_CHECK_DOCUMENT_FILE = WM_USER + 8;

// A timer callback with its context object.
using TTimerCallback = void (*)(void* context);

class CQBApp {
public:
    explicit CQBApp(HINSTANCE instance);
    ~CQBApp();
    CQBApp(const CQBApp&) = delete;
    CQBApp& operator=(const CQBApp&) = delete;

    // Called by the first creation of a document: starts the plug-in host
    // (a damaged plug-in database is repaired, never fatal) and the
    // file-change listener.
    void Initialise();
    void Shutdown();
    bool IsInitialised() const { return Initialised; }

    // --- Data folders and temporary files -----------------------------------
    // true when it failed. The path ends with a backslash.
    bool GetDataDirectory(tlib::TString& path, bool create, int folder);
    bool GetRoamingDataDirectory(tlib::TString& path, bool create);
    bool GetLocalDataDirectory(tlib::TString& path, bool create);
    Codex::IFileSink* CreateTemporaryFile(const tlib::TString& extension, tlib::TString& path);

    // --- Message window, timers, plug-ins ----------------------------------
    void PostMessage(UINT message, WPARAM wParam, LPARAM lParam);
    HWND GetMessageWindow() const { return MessageWindow; }
    void NotifyPluginsChanged();
    void PluginsChanged();
    void PluginError(CPluginInstance* plugin);
    uint32_t AddTimer(uint32_t interval, TTimerCallback callback, void* context);
    void RemoveTimer(uint32_t id);
    void CloseFileChangedForm();
    void ShowOptions();
    void WindowActivated();
    void ActivateFirstVisibleDocument();
    tlib::TFastArray<CDocument*> GetDocuments() const { return Documents; }
    CPluginHandler* GetPluginHandler() const { return PluginHandler; }
    IPluginHostEnvironment* GetPluginEnvironment() const { return PluginEnvironment; }
    CRegistryOptions* GetRegistryOptions() const { return RegistryOptions; }

    // --- Documents ----------------------------------------------------------
    CDocument* NewDocument();
    void ShowNewDocument();
    // Null when the user cancelled loading (or the program is ending).
    CDocument* CreateDocument(const tlib::TString& path, uint8_t charset, uint8_t newline,
                              uint8_t trailingNewline, uint8_t invalidCharacters);
    void CloseDocument(CDocument* document, bool dropFromDialog);
    // No document holds the file path names, however it is spelled.
    bool IsPathFree(const tlib::TString& path);
    // A document no longer goes by oldPath (empty: it had none): a change the
    // file-changed dialog lists under that path no longer concerns it. The
    // documents are found by their own paths and identities (DocumentOfFile),
    // so two files whose names differ only in letter case can both be open.
    void LeavePath(const tlib::TString& oldPath);
    // The listener's registrations; Add answers false when the file could not
    // be watched (the document then stays open unwatched).
    bool AddWatch(const tlib::TString& path, CDocument* document);
    void RemoveWatch(const tlib::TString& path, CDocument* document);
    void SuspendWatch(const tlib::TString& path, CDocument* document);
    void ResumeWatch(const tlib::TString& path, CDocument* document);
    bool IsLocalPath(const tlib::TString& path);
    void FileChanged(CDocument* document);
    // WM_CHECK_DOCUMENT_FILE: the document of that Id, if it is still open,
    // looks at what became of its file (CDocument::CheckOwnFile).
    void CheckDocumentFile(uint32_t id, bool notice);
    // Applies the file-changed dialog's choices in one batch of the plug-in
    // handler; true when a reload changed a plug-in or one failed.
    bool ApplyFileChangeActions(const TFileChangeActions& actions);
    // The open document of a key (the upper-cased path), or null.
    CDocument* DocumentOfKey(const tlib::TString& key);
    // The file-changed dialog is being destroyed: forget it if it is ours.
    void FileChangedFormDestroyed(TFileChangedForm* form);
    TFileChangedForm* GetFileChangedForm() const { return FileChangedForm; }
    // The document of the file path names, however it is spelled; null when
    // none.
    CDocument* FindDocument(const tlib::TString& path);
    // The same for a path in canonical form (CanonicalPath) and the identity
    // of its file: the document whose path and file are that path's
    // (CFileIdentity::SameFileAt), or whose Save As in progress writes that
    // file (CDocument::Holds).
    CDocument* DocumentOfFile(const tlib::TString& canonicalPath, const CFileIdentity& file);
    CDocument* GetSavingDocument() const { return SavingDocument; }

    // --- Opening ------------------------------------------------------------
    int ParseCommandLine(const tlib::TString& directory, const tlib::TString& commandLine);
    // true when it failed (the user has been told).
    bool OpenDocument(const tlib::TString& path, bool& cancelled, uint8_t charset, uint8_t newline,
                      uint8_t trailingNewline, uint8_t invalidCharacters);
    void OpenDocumentDialog(bool hideWelcome);
    void DropFiles(HDROP drop);
    bool NeedsElevation(const tlib::TString& path);
    bool RelaunchElevated(const tlib::TArray<tlib::TString>& paths);
    bool RelaunchElevated(const tlib::TString& path);

    // --- Saving (the save pipeline) -----------------------------------------
    void BeginSave(CDocument* document, int encoding, int newline, bool finalNewline);
    void EndSave(bool failed);
    void AddSaveHandler(ISaveHandler* handler);
    void RemoveSaveHandler(ISaveHandler* handler);
    int GetSaveHandlerCount();
    ISaveHandler* GetSaveHandler(int index);
    // The program's one save state (CQBAppSave.cpp).
    static CSavePipeline& GetSavePipeline();
    // For the save code: the save in progress.
    void SetSavingDocument(CDocument* document) { SavingDocument = document; }

    // --- Recent documents ---------------------------------------------------
    void LoadRecentDocuments();
    void AddRecentDocument(const tlib::TString& path);
    void OpenRecentDocument(int32_t index, bool closeWelcome);
    // The same entry found by its path (the list may change meanwhile).
    void OpenRecentPath(const tlib::TString& path, bool closeWelcome);
    void ClearRecentDocuments();
    void UpdateRecentDocumentMenus();
    const tlib::TArray<CRecentDocument>& GetRecentDocuments() const;

    // The box of a command refused because a plug-in it needs is still in
    // a call (a box or dialog of that plug-in is up).
    static constexpr const char* PluginBusyText =
        "A plug-in is still busy. Please try again when it has finished.";
    // A save of the document may not begin now: a plug-in call uses the
    // document, or a plug-in whose save handler the save would call is in a
    // call (AppPlugins.cpp).
    bool IsSaveRefusedByPlugins(CDocument* document) const;

    // The caption of this build's message boxes, and a warning box with it.
    static std::string BoxCaption();
    static int ShowBox(const std::string& text, UINT flags);

private:
    static LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void StartFileChangeListener();
    void StopFileChangeListener();
    void DispatchFileChanges();
    void FreeRecentDocuments();
    void DeleteFileChangeListener();
    void ShowWatchFailure(const tlib::TString& path);
    // WM_PLUGIN_INVOKE and WM_PLUGIN_THREAD_DONE, for the plug-in host.
    void PluginMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowFileChangedForm();
    class COpenSite;

    CPluginHandler* PluginHandler = nullptr;
    // The plug-in host's view of the program (app/plugins/AppPlugins.cpp).
    IPluginHostEnvironment* PluginEnvironment = nullptr;
    CPluginDocumentAccess* PluginAccess = nullptr;
    CPluginInterfaceFactory* PluginFactory = nullptr;
    void CreatePluginHost();
    void DeletePluginHost();
    CRegistryOptions* RegistryOptions = nullptr;
    Codex::CFileSystem* FileSystem = nullptr;
    HWND MessageWindow = nullptr;
    bool Initialised = false;
    tlib::TFastArray<CDocument*> Documents;
    // The files whose documents are being created (their loads may run a
    // modal loop in which other requests arrive): canonical path and the
    // identity of the file as the request found it.
    struct SOpeningFile {
        tlib::TString Path;
        CFileIdentity File;
    };
    std::vector<SOpeningFile> OpeningFiles;
    bool IsBeingOpened(const tlib::TString& canonicalPath, const CFileIdentity& file) const;
    uint32_t NextDocumentId = 0;
    CDocument* SavingDocument = nullptr;
    CRecentDocuments* RecentDocuments = nullptr;
    class CRecentSite;
    CRecentSite* RecentSite = nullptr;
    qb::CTemporaryFiles TemporaryFiles;
    CFileChangeListener* FileChangeListener = nullptr;
    TFileChangedForm* FileChangedForm = nullptr;
    // Folders whose watch failure has been shown.
    std::set<std::wstring> ReportedWatchFailures;
    struct STimer {
        TTimerCallback Callback;
        void* Context;
    };
    tlib::THashTable<STimer> Timers;
    uint32_t NextTimerId = 0;
    IMalloc* ShellMalloc = nullptr;
};

// The one application object (null before start-up creates it).
extern CQBApp* App;
