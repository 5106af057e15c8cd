/*
 * Owns the program-wide services that need no document: a hidden message-only window whose user
 * data points back to this object, the registry options, the plug-in host, the shell allocator and
 * the recent-documents list, all built in the constructor and released in the destructor.
 * Initialise runs once, later, to start the plug-ins, the activation hook and the file-change
 * listener; Shutdown stops the listener only if Initialise ran. The data-folder helpers build the
 * per-user folder that temporary files are created in.
 */
#include "app/CQBApp.h"

#include "app/AppNames.h"
#include "app/CDocument.h"
#include "app/plugins/AppPlugins.h"
#include "app/forms/TFileChangedForm.h"
#include "app/forms/TOpenOptionsForm.h"
#include "app/forms/TForm1.h"
#include "app/logic/CRegistryOptions.h"
#include "base/CFileSystem.h"
#include "framework/Application.h"
#include "framework/Exception.h"

#include <shlobj.h>
#include <shlwapi.h>

CQBApp* App = nullptr;

CQBApp::CQBApp(HINSTANCE instance) {
    // File > Reload File asks through Format Options.
    ReloadOptionsChooser = ChooseReloadOptions;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &CQBApp::MessageWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = qb::Names().MessageWindow;
    // A class already registered is accepted; any other registration failure throws.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw fw::Exception("CQBApp::CQBApp() - RegisterClassEx() failed");
    // HWND_MESSAGE makes a window that is never shown and only receives posted messages and
    // timers.
    MessageWindow =
        CreateWindowExW(0, qb::Names().MessageWindow, L"", 0, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!MessageWindow)
        throw fw::Exception("CQBApp::CQBApp() - CreateWindowEx() failed");
    // MessageWindowProc finds this object through the user data; the destructor sets it back to 0.
    SetWindowLongPtrW(MessageWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    RegistryOptions = new CRegistryOptions(CRegistryOptions::KeyFromEnvironment());
    CreatePluginHost();
    SHGetMalloc(&ShellMalloc);
    LoadRecentDocuments();
}

CQBApp::~CQBApp() {
    if (ShellMalloc)
        ShellMalloc->Release();
    DeletePluginHost();
    delete RegistryOptions;
    // Documents still open (after a failed start-up): their records only;
    // the windows belong to the framework.
    for (int32_t i = 0; i < Documents._GetCount(); ++i)
        delete Documents[i];
    DeleteFileChangeListener();
    FreeRecentDocuments();
    // The application's activation handler holds this object: a later
    // activation must not reach it once it is gone.
    if (Initialised)
        fw::Application().OnActivate = nullptr;
    if (MessageWindow) {
        // Timers and messages still queued for this object find none.
        SetWindowLongPtrW(MessageWindow, GWLP_USERDATA, 0);
    }
}

void CQBApp::Initialise() {
    if (Initialised)
        throw fw::Exception("CQBApp::Initialise() - Already initialised");
    // Set before start-up proceeds, so a second call throws instead of starting the plug-in host
    // twice.
    Initialised = true;
    PluginHandler->Initialise();
    // First fill of the plug-ins menu of every open window and of the manager's list.
    PluginsChanged();
    fw::Application().OnActivate = [this](fw::TObject*) { WindowActivated(); };
    StartFileChangeListener();
}

void CQBApp::Shutdown() {
    if (Initialised)
        StopFileChangeListener();
}

// Returns true on failure and leaves path unchanged; on success path is the special folder plus
// "Quillbox\0.3\", ending with the backslash of the last part.
bool CQBApp::GetDataDirectory(tlib::TString& path, bool create, int folder) {
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &list)) || !list)
        throw fw::Exception("CQBApp::GetDataDirectory() - SHGetSpecialFolderLocation() failed");
    wchar_t buffer[MAX_PATH];
    BOOL converted = SHGetPathFromIDListW(list, buffer);
    // The item list goes back to the shell allocator when one was obtained, otherwise to the COM
    // task allocator.
    if (ShellMalloc)
        ShellMalloc->Free(list);
    else
        CoTaskMemFree(list);
    if (!converted)
        throw fw::Exception("CQBApp::GetDataDirectory() - SHGetPathFromIDList() failed");
    // Each level is checked in turn: with create false and no Quillbox folder the loop returns
    // true at the first part; a file bearing a folder's name also fails, as does an append past
    // MAX_PATH.
    for (const wchar_t* part : {L"Quillbox", L"0.3\\"}) {
        if (!PathAppendW(buffer, part))
            return true;
        DWORD attributes = GetFileAttributesW(buffer);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (!create || !CreateDirectoryW(buffer, nullptr))
                return true;
        } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return true;
        }
    }
    path = tlib::TString(static_cast<uint32_t>(lstrlenW(buffer)), buffer);
    return false;
}

bool CQBApp::GetRoamingDataDirectory(tlib::TString& path, bool create) {
    return GetDataDirectory(path, create, CSIDL_APPDATA);
}

bool CQBApp::GetLocalDataDirectory(tlib::TString& path, bool create) {
    return GetDataDirectory(path, create, CSIDL_LOCAL_APPDATA);
}

Codex::IFileSink* CQBApp::CreateTemporaryFile(const tlib::TString& extension, tlib::TString& path) {
    tlib::TString folder;
    // GetLocalDataDirectory returns true on failure, so true here means the folder could not be
    // made.
    if (GetLocalDataDirectory(folder, true))
        throw fw::Exception("CQBApp::CreateTemporaryFile() - Failed to create directory");
    return TemporaryFiles.Create(folder, extension, path);
}

void CQBApp::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Fails, and so throws, when the window is gone or its queue is full.
    if (!::PostMessageW(MessageWindow, message, wParam, lParam))
        throw fw::Exception("CQBApp::PostMessage() - PostMessage() failed");
}

void CQBApp::NotifyPluginsChanged() {
    PostMessage(WM_PLUGINS_CHANGED, 0, 0);
}

void CQBApp::PluginsChanged() {
    for (int32_t i = 0; i < Documents._GetCount(); ++i)
        Documents[i]->Form->UpdatePluginsMenu();
    if (PluginManagerForm)
        PluginManagerForm->FillPluginList();
}

void CQBApp::PluginError(CPluginInstance* plugin) {
    PluginHandler->DisablePlugin(plugin, true);
    fw::Application().MessageBox("A plug-in has caused an error and will be disabled.",
                                 fw::Application().Title(), MB_ICONWARNING);
}

uint32_t CQBApp::AddTimer(uint32_t interval, TTimerCallback callback, void* context) {
    // One number serves both as the key in Timers and as the SetTimer id on the message window;
    // ids count up from 0.
    const uint32_t id = NextTimerId++;
    Timers.Add(id, STimer{callback, context});
    if (!SetTimer(MessageWindow, id, interval, nullptr))
        throw fw::Exception("SetTimer() failed");
    return id;
}

void CQBApp::RemoveTimer(uint32_t id) {
    if (!KillTimer(MessageWindow, id))
        throw fw::Exception("KillTimer() failed");
    Timers.Remove(id);
}

void CQBApp::CloseFileChangedForm() {
    if (FileChangedForm) {
        TFileChangedForm* form = FileChangedForm;
        // Cleared before CloseDialog, so anything the closing runs sees no dialog and does not
        // close it a second time.
        FileChangedForm = nullptr;
        form->CloseDialog();
    }
}

void CQBApp::WindowActivated() {
    // Posted, never sent: activation handlers do not recurse.
    if (FileChangedForm)
        PostMessage(WM_SHOW_FILE_CHANGED_FORM, 0, 0);
}

void CQBApp::ActivateFirstVisibleDocument() {
    // The first document in creation order that has a visible window wins; with none, nothing is
    // brought forward.
    for (int32_t i = 0; i < Documents._GetCount(); ++i) {
        TForm1* form = Documents[i]->Form;
        if (form && form->Visible()) {
            SetForegroundWindow(form->Handle());
            return;
        }
    }
}

std::string CQBApp::BoxCaption() {
    return qb::Names().BoxCaption;
}

int CQBApp::ShowBox(const std::string& text, UINT flags) {
    return fw::Application().MessageBox(text, BoxCaption(), flags);
}
