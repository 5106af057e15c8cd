/*
 * Answers the plug-in host's questions about the program: its folder, its data folders, its
 * options, its open documents and its message boxes. Almost every method passes straight through
 * to the global App or to CQBApp's static helpers. The folder getters invert App's result, and the
 * program folder is derived here from the module path.
 */
#include "app/plugins/CPluginHostEnvironment.h"

#include "app/CQBApp.h"
#include "app/logic/CRegistryOptions.h"
#include "framework/Application.h"

tlib::TString CPluginHostEnvironment::GetProgramFolder() {
    wchar_t buffer[MAX_PATH];
    // The length returned excludes the NUL, and a path longer than MAX_PATH comes back truncated.
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, length);
    // Keeps the trailing backslash, so "C:\App\qb.exe" gives "C:\App\". A path with no backslash
    // gives npos + 1, which is 0, and so an empty folder.
    path = path.substr(0, path.rfind(L'\\') + 1);
    return tlib::TString(static_cast<uint32_t>(path.size()), path.c_str());
}

bool CPluginHostEnvironment::GetRoamingDataFolder(bool create, tlib::TString& folder) {
    // App's call gives a nonzero result on failure and zero on success, so it is negated here:
    // true means the folder was obtained.
    return !App->GetRoamingDataDirectory(folder, create);
}

bool CPluginHostEnvironment::GetLocalDataFolder(bool create, tlib::TString& folder) {
    return !App->GetLocalDataDirectory(folder, create);
}

bool CPluginHostEnvironment::GetBool(const char* name, bool defaultValue) {
    return App->GetRegistryOptions()->GetBool(name, defaultValue);
}

void CPluginHostEnvironment::NotifyPluginsChanged() {
    App->NotifyPluginsChanged();
}

void CPluginHostEnvironment::AddSaveHandler(ISaveHandler* handler) {
    App->AddSaveHandler(handler);
}

tlib::TFastArray<CDocument*> CPluginHostEnvironment::GetDocuments() {
    return App->GetDocuments();
}

std::string CPluginHostEnvironment::GetMessageCaption() {
    // The environment shares its caption and boxes with CQBApp::ShowBox, so plug-in boxes look
    // like the program's own.
    return CQBApp::BoxCaption();
}

void CPluginHostEnvironment::Warn(const std::string& text) {
    CQBApp::ShowBox(text, MB_ICONWARNING);
}

void CPluginHostEnvironment::ShowError(const std::string& text) {
    CQBApp::ShowBox(text, MB_ICONERROR);
}
