// The plug-in host's view of the application: CQBApp's folders, options,
// documents, save in progress and message boxes.
#pragma once

#include "plugin-host/IPluginHostEnvironment.h"

class CPluginHostEnvironment : public IPluginHostEnvironment {
public:
    tlib::TString GetProgramFolder() override;
    bool GetRoamingDataFolder(bool create, tlib::TString& folder) override;
    bool GetLocalDataFolder(bool create, tlib::TString& folder) override;
    bool GetBool(const char* name, bool defaultValue) override;
    void NotifyPluginsChanged() override;
    void AddSaveHandler(ISaveHandler* handler) override;
    tlib::TFastArray<CDocument*> GetDocuments() override;
    std::string GetMessageCaption() override;
    void Warn(const std::string& text) override;
    void ShowError(const std::string& text) override;
};
