// A plug-in host in a temporary program folder: a recording environment, a
// stub interface factory whose plug-ins record calls and fail on request,
// and helpers to install fixture libraries and check the handler's
// invariants.
#pragma once

#include "TestSupport.h"

#include "plugin-host/CPluginHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFakeEnvironment : public IPluginHostEnvironment {
public:
    std::wstring programFolder, roamingFolder, localFolder;
    bool roamingAvailable = true, localAvailable = true;
    // The folder look-ups raise, as the shell's can.
    bool folderLookupThrows = false;
    std::map<std::string, bool> options;
    std::vector<std::string> optionsRead;
    int notifications = 0;
    std::vector<ISaveHandler*> saveHandlers;
    tlib::TFastArray<CDocument*> documents;
    std::string caption = "Quillbox";
    std::vector<std::string> warnings, errors;

    tlib::TString GetProgramFolder() override { return T(programFolder); }
    bool GetRoamingDataFolder(bool create, tlib::TString& folder) override;
    bool GetLocalDataFolder(bool create, tlib::TString& folder) override;
    bool GetBool(const char* name, bool defaultValue) override;
    void NotifyPluginsChanged() override { notifications++; }
    void AddSaveHandler(ISaveHandler* handler) override { saveHandlers.push_back(handler); }
    tlib::TFastArray<CDocument*> GetDocuments() override { return documents; }
    std::string GetMessageCaption() override { return caption; }
    void Warn(const std::string& text) override { warnings.push_back(caption + ": " + text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
};

// One recorded call: plug-in name and call name ("Initialise", "Close",
// "DocumentDelete", "MenuCommand", ...).
struct SCall {
    std::string plugin, call;
};

class CStubFactory;

// A save handler that only tells whose it is.
class CStubSaveHandler : public ISaveHandler {
public:
    CStubSaveHandler(CPluginInstance* plugin, std::string name) : plugin(plugin), name(name) {}
    CPluginInstance* GetPlugin() override { return plugin; }
    bool End(bool) override { return false; }
    bool Process(Flow::ISource*, Flow::ISink*) override { return false; }
    CPluginInstance* plugin;
    std::string name;
};

class CStubFactory : public IPluginInterfaceFactory {
public:
    std::vector<SCall> calls;
    // Calls that fail, as "plugin:call"; "plugin:Initialise" fails with
    // initialiseReason.
    std::set<std::string> failing;
    uint32_t initialiseReason = 22;
    // Decides failures call by call, beside `failing`.
    std::function<bool(const std::string& plugin, const std::string& call)> failWhen;
    // Runs inside every call, before it returns: a nested message loop.
    std::function<void(const std::string& plugin, const std::string& call)> inside;
    int live = 0;

    IPluginInterface* CreateInterface(CPluginInstance* plugin, const CPluginData* version) override;
    int Count(const std::string& plugin, const std::string& call) const;
    std::vector<std::string> CallsOf(const std::string& call) const;
};

class HostTest : public ::testing::Test {
public:
    CTempFolder temp;
    CFakeEnvironment environment;
    CStubFactory factory;

    HostTest();
    std::wstring PluginsFolder() const { return environment.programFolder + L"Plug-ins\\"; }
    std::wstring RoamingFile() const { return environment.roamingFolder + L"Plugin.dat"; }
    std::wstring LocalFile() const { return environment.localFolder + L"PluginList.dat"; }
    // Copies fixture `fixture` in as plug-in `name`, in file or folder form.
    void Install(const std::wstring& fixture, const std::wstring& name, bool folderForm = false);
    void Uninstall(const std::wstring& name);
    // Writes Plugin.dat and PluginList.dat as given, creating their folders.
    void WriteDatabase(const std::vector<uint8_t>& plugins, const std::vector<uint8_t>& list);
    // Moves the library's last-write time on by `seconds`.
    void Touch(const std::wstring& path, int seconds = 10);
    std::unique_ptr<CPluginHandler> NewHandler(IPluginFileSystem* fileSystem = nullptr);
    // A handler that has read the database and, with `scan`, scanned.
    std::unique_ptr<CPluginHandler> StartHandler(bool scan = true, bool enableNew = true,
                                                 IPluginFileSystem* fileSystem = nullptr);
    static CPluginInstance* Plugin(CPluginHandler& handler, const wchar_t* name);
};

// LocalPlugins within Plugins; PluginOrder without duplicates and holding
// every local plug-in; EnabledPlugins equal to the enabled test; every local
// version in use.
::testing::AssertionResult InvariantsHold(const CPluginHandler& handler);
