// Shows the plug-in dialogs over a small installation made from the test
// plug-ins, for screenshots:
//
//   pluginhost_demo.exe manager   the manager with rows of all five pictures
//   pluginhost_demo.exe info      the information dialog of an invalid plug-in
//   pluginhost_demo.exe info-valid  the information dialog of a valid one
//   pluginhost_demo.exe menu      the menu dialog with a key assigned
//   --quit-after=<ms>             ends the program after that time
//
// The installation lives in a temporary folder: computer A installs a menu
// plug-in, computer B (shown) an older build of it under the same name, a
// plug-in with save events, a disabled one and a broken one.
#include "plugin-host/forms/TPluginInfoForm.h"
#include "plugin-host/forms/TPluginManagerForm.h"
#include "plugin-host/forms/TPluginMenuForm.h"

#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/Timer.h"

#include <shellapi.h>

#include <string>

namespace {

// Serves folders from its three fields, answers every setting with its default, reports no
// documents and keeps no save handlers.
class CDemoEnvironment : public IPluginHostEnvironment {
public:
    std::wstring program, roaming, local;
    tlib::TString GetProgramFolder() override { return Text(program); }
    bool GetRoamingDataFolder(bool create, tlib::TString& folder) override {
        return Folder(roaming, create, folder);
    }
    bool GetLocalDataFolder(bool create, tlib::TString& folder) override {
        return Folder(local, create, folder);
    }
    bool GetBool(const char*, bool defaultValue) override { return defaultValue; }
    void NotifyPluginsChanged() override {}
    // The handler passed in is deleted at once, so the demo registers no save handlers.
    void AddSaveHandler(ISaveHandler* handler) override { delete handler; }
    tlib::TFastArray<CDocument*> GetDocuments() override { return {}; }
    std::string GetMessageCaption() override { return "Quillbox"; }
    void Warn(const std::string& text) override {
        fw::Application().MessageBox(text, "Quillbox", MB_ICONWARNING);
    }
    void ShowError(const std::string& text) override { Warn(text); }

    static tlib::TString Text(const std::wstring& s) {
        return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
    }

private:
    static bool Folder(const std::wstring& path, bool create, tlib::TString& folder) {
        // Whether creating the directory succeeds is not checked, since it may already exist.
        // Folder always returns true.
        if (create)
            CreateDirectoryW(path.c_str(), nullptr);
        folder = Text(path);
        return true;
    }
};

// The demo never loads a plug-in to run.
class CNoInterfaces : public IPluginInterfaceFactory {
public:
    // Any attempt to create an interface throws, which the demo's catch would report.
    IPluginInterface* CreateInterface(CPluginInstance*, const CPluginData*) override {
        throw fw::Exception("No interfaces in the demo");
    }
};

std::wstring Folder(const std::wstring& path) {
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

void Copy(const std::wstring& fixtures, const wchar_t* fixture, const std::wstring& target) {
    // FALSE lets the copy overwrite an existing target. Any failure is reported as a missing test
    // plug-in.
    if (!CopyFileW((fixtures + fixture + L".dll").c_str(), target.c_str(), FALSE))
        throw fw::Exception("A test plug-in is missing: build the tests first");
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    try {
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        // argv[1] picks the dialog, and manager is the default. Example: with only
        // --quit-after=5000 given, show holds that text, matches no dialog name, and only the
        // manager opens.
        std::wstring show = argc > 1 ? argv[1] : L"manager";
        unsigned quitAfter = 0;
        for (int i = 1; i < argc; i++)
            if (std::wstring(argv[i]).rfind(L"--quit-after=", 0) == 0)
                quitAfter = static_cast<unsigned>(_wtoi(argv[i] + 13));
        LocalFree(argv);

        wchar_t buffer[MAX_PATH];
        GetModuleFileNameW(nullptr, buffer, MAX_PATH);
        std::wstring bin(buffer);
        // bin is the executable's folder, and fixtures is a plugin-fixtures folder beside it.
        // Example: ...\out\bin\demo.exe gives ...\out\plugin-fixtures\.
        bin = bin.substr(0, bin.rfind(L'\\'));
        std::wstring fixtures = bin.substr(0, bin.rfind(L'\\') + 1) + L"plugin-fixtures\\";
        GetTempPathW(MAX_PATH, buffer);
        // The process id keeps runs that overlap from sharing a folder.
        std::wstring root = Folder(std::wstring(buffer) + L"qbph-demo-" +
                                   std::to_wstring(GetCurrentProcessId()) + L"\\");

        CDemoEnvironment environment;
        CNoInterfaces factory;
        // Only the roaming folder is shared. The program and local folders change when the demo
        // switches from computer A to computer B.
        environment.roaming = Folder(root + L"Roaming\\");
        // Computer A.
        environment.program = Folder(root + L"A\\");
        environment.local = Folder(root + L"LocalA\\");
        Folder(environment.program + L"Plug-ins");
        Copy(fixtures, L"good03menu", environment.program + L"Plug-ins\\Tool.dll");
        { CPluginHandler(environment, factory).Initialise(); }
        // Computer B, shown.
        environment.program = Folder(root + L"B\\");
        environment.local = Folder(root + L"LocalB\\");
        std::wstring plugins = Folder(environment.program + L"Plug-ins") + L"\\";
        Copy(fixtures, L"menutype0", plugins + L"Tool.dll");
        Copy(fixtures, L"good02save", plugins + L"Saver.dll");
        Copy(fixtures, L"longname", plugins + L"Quiet.dll");
        Copy(fixtures, L"nomenudata", plugins + L"Broken.dll");
        Copy(fixtures, L"good03menu", plugins + L"Menu.dll");
        CPluginHandler handler(environment, factory);
        // B's handler is created only after A's has been destroyed at the end of its block.
        handler.Initialise();
        {
            CPluginUpdateBlock block(handler);
            // Plug-ins are looked up by name, and Quiet matches the file Quiet.dll copied above.
            handler.SetPluginEnabled(handler.GetAllPlugins()[CDemoEnvironment::Text(L"Quiet")],
                                     false);
        }

        fw::TApplication& app = fw::Application();
        app.SetTitle("Quillbox");
        app.Initialize();
        TPluginManagerForm* manager = nullptr;
        app.CreateForm(manager, handler, environment);
        manager->SetBounds(40, 40, 640, 360);
        manager->Show();
        if (quitAfter > 0) {
            // The timer is owned by the manager and ends the application when it fires.
            fw::TTimer* quit = new fw::TTimer(manager);
            quit->SetInterval(quitAfter);
            quit->OnTimer = [&app](fw::TObject*) { app.Terminate(); };
        }
        const bool info = show == L"info" || show == L"info-valid";
        if (info || show == L"menu") {
            // Every dialog opens at 300,260. A menu dialog also gets the node whose item is Cmd
            // selected before it is shown.
            manager->runModal = [](fw::TForm* form) {
                form->SetLeft(300);
                form->SetTop(260);
                if (TPluginMenuForm* menu = dynamic_cast<TPluginMenuForm*>(form)) {
                    // The item with the key, selected.
                    for (size_t i = 0; i < menu->Model().Nodes().size(); i++)
                        if (menu->Model().Nodes()[i].item == CDemoEnvironment::Text(L"Cmd"))
                            menu->MenuTV->SetSelected(menu->TreeNodeOf(static_cast<int>(i)));
                }
                return form->ShowModal();
            };
            fw::TTimer* open = new fw::TTimer(manager);
            open->SetInterval(300);
            // show is captured by value. handler is captured by reference and stays alive until
            // app.Run returns. The timer disables itself first, so it acts only once.
            open->OnTimer = [open, show, manager, &handler](fw::TObject*) {
                open->SetEnabled(false);
                if (show == L"info" || show == L"info-valid") {
                    // Row 0 is the broken plug-in, row 1 the first valid one.
                    manager->PluginList->SetItemIndex(show == L"info" ? 0 : 1);
                    manager->PluginInfoBtn->Click();
                } else {
                    // A key for the menu plug-in's command, shown in the tree.
                    CPluginInstance* tool =
                        handler.GetAllPlugins()[CDemoEnvironment::Text(L"Menu")];
                    // Assigns Ctrl+K to Cmd in the Menu plug-in's local version before the dialog
                    // opens, so the dialog's model reads it.
                    tlib::TStringMap<CShortcutKey> keys;
                    keys.Set(CDemoEnvironment::Text(L"Cmd"), CShortcutKey(false, 'K'));
                    {
                        CPluginUpdateBlock block(handler);
                        handler.SetShortcutKeyMap(tool->GetLocalVersion(), keys);
                    }
                    manager->MenuShortcutKeysBtn->Click();
                }
            };
        }
        app.Run();
        return 0;
    } catch (const fw::Exception& e) {
        MessageBoxA(nullptr, e.Message().c_str(), "Plug-in dialogs demo", MB_ICONERROR);
    } catch (...) {
        MessageBoxW(nullptr, L"Unexpected failure", L"Plug-in dialogs demo", MB_ICONERROR);
    }
    // Either catch reports the failure and then falls through to this exit code.
    return 1;
}
