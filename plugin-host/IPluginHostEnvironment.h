// What the plug-in host needs from the application, so that the host can be
// built and tested without it. The application implements it; the tests use
// a recording fake.
#pragma once

#include "plugin-host/ISaveHandler.h"

#include "base/TFastArray.h"
#include "base/TString.h"

#include <string>

class CDocument;

class IPluginHostEnvironment {
public:
    virtual ~IPluginHostEnvironment() = default;
    // The program's folder, with a trailing backslash.
    virtual tlib::TString GetProgramFolder() = 0;
    // The roaming or local data folder (with a trailing backslash), created
    // when `create` is set. False when it is not available.
    virtual bool GetRoamingDataFolder(bool create, tlib::TString& folder) = 0;
    virtual bool GetLocalDataFolder(bool create, tlib::TString& folder) = 0;
    // A boolean registry option, `defaultValue` when it is not stored.
    virtual bool GetBool(const char* name, bool defaultValue) = 0;
    // The plug-in menus and the manager's list must be rebuilt (posted).
    virtual void NotifyPluginsChanged() = 0;
    // Hands one collected save handler to the save in progress.
    virtual void AddSaveHandler(ISaveHandler* handler) = 0;
    // The open documents, in the application's order. Never dereferenced
    // by the host.
    virtual tlib::TFastArray<CDocument*> GetDocuments() = 0;
    // "Quillbox", or "Admin Quillbox" in the administrator build.
    virtual std::string GetMessageCaption() = 0;
    // Tells the user about a problem that does not stop the program (a
    // message box with the warning icon in the application).
    virtual void Warn(const std::string& text) = 0;
    // Shows an error the way the application's error display does.
    virtual void ShowError(const std::string& text) = 0;
};
