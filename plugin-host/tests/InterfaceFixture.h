// A real plug-in host with the real interface factory, test plug-ins from
// plugins/ and documents that are hidden JInkwell controls, reached through
// a recording fake of the application side. The test plug-ins report every
// export call through the hook QbTestHook, which logs it and runs the
// test's script.
#pragma once

#include "HostFixture.h"
#include "plugins/TestHook.h"

#include "plugin-host/interfaces/CPluginInterfaceFactory.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

#include "base/ISink.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Form.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CFakeDocumentAccess : public IPluginDocumentAccess {
public:
    struct SDocument {
        uint32_t key;
        JInkwell* editor;
        bool saving = false;
        bool busy = false;
        HANDLE interrupt = nullptr;
        std::string busyName;
    };
    std::map<CDocument*, SDocument> documents;
    std::vector<std::string> boxes;
    // The document each box was shown for, and what runs while it is up
    // (a nested message loop).
    std::vector<CDocument*> boxDocuments;
    std::function<void()> duringBox;
    int boxAnswer = IDOK;
    std::vector<CPluginInstance*> pluginErrors;
    std::map<std::wstring, bool> checked;
    std::map<std::wstring, std::wstring> radio;
    CPluginHandler* handler = nullptr;
    std::wstring tempFolder;
    HWND messageWindow = nullptr;
    int temporaryCounter = 0;

    uint32_t GetDocumentKey(CDocument* document) override { return Find(document).key; }
    JInkwell* GetEditor(CDocument* document) override { return Find(document).editor; }
    bool IsSaving(CDocument* document) override { return Find(document).saving; }
    bool IsBusy(CDocument* document) override { return Find(document).busy; }
    int ShowMessageBox(CDocument* document, const tlib::TString& text, uint32_t flags) override;
    bool IsMenuItemChecked(CDocument*, CPluginInstance*, const tlib::TString& item) override;
    void SetMenuItemChecked(CDocument*, CPluginInstance*, const tlib::TString& item,
                            bool state) override;
    tlib::TString GetSelectedRadioItem(CDocument*, CPluginInstance*,
                                       const tlib::TString& item) override;
    void SetSelectedRadioItem(CDocument*, CPluginInstance*, const tlib::TString& item) override;
    void StartPluginOperation(CDocument* document, CPluginInstance* plugin,
                              HANDLE interruptEvent) override;
    void EndPluginOperation(CDocument* document) override;
    Codex::IFileSink* CreateTemporaryFile(const tlib::TString& extension,
                                          tlib::TString& path) override;
    bool PostToApp(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Runs on the posting thread just before each post, when set.
    std::function<void(UINT message)> beforePost;
    void PluginError(CPluginInstance* plugin) override;
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
    std::vector<std::string> errors, warnings;

    SDocument& Find(CDocument* document);
};

// A sink that collects what a save writes, as UTF-16 text.
class CBytesSink : public Flow::ISink {
public:
    bool WriteData(const void* data, uint32_t bytes) override {
        text.append(static_cast<const wchar_t*>(data), bytes / 2);
        return false;
    }
    std::wstring text;
};

// A source holding fixed bytes.
class CBytesSource : public Flow::ISource {
public:
    explicit CBytesSource(std::wstring text) : text(std::move(text)) {}
    bool HasData() override { return !done; }
    bool ReadData(const void** data, uint32_t* bytes) override {
        *data = text.data();
        *bytes = done ? 0 : static_cast<uint32_t>(text.size() * 2);
        done = true;
        return true;
    }
    bool ReadDataSize(uint32_t, const void**) override { return true; }
    std::wstring text;
    bool done = false;
};

// A borrowed 0.3 string over `text`, and the text of one.
inline SPluginString S(const std::wstring& text) {
    return SPluginString{static_cast<uint32_t>(text.size()), text.c_str()};
}
inline std::wstring W(SPluginString text) {
    return std::wstring(text.data, text.length);
}

// The hook call is PluginDocumentEvent with `event`.
inline bool IsEvent(const SQbTestCall& call, uint32_t event) {
    return std::string(call.name) == "PluginDocumentEvent" && call.event == event;
}

// Function 34 by its index: <windows.h> may rename the field's name.
inline int32_t CallMessageBox(const CPluginFunctions_0_3* functions, SObjectHandle document,
                              SPluginString text, uint32_t flags) {
    using PFN = int32_t(__cdecl*)(SObjectHandle, SPluginString, uint32_t);
    return reinterpret_cast<const PFN*>(functions)[pfMessageBox](document, text, flags);
}

// Inserts `text` at `index` from a worker, through Invoke.
inline void InvokeInsert(const SQbTestCall& call, int index, const std::wstring& text) {
    SBlockIndexText block{call.handle, index, S(text)};
    call.functions->Invoke(pfInsert, &block);
    // The host is done with the block once Invoke returned.
    std::memset(&block, 0xCC, sizeof(block));
}

// One logged hook call: "plugin:export" or "plugin:PluginDocumentEvent:N".
extern std::vector<std::string> hookLog;
// The test's answer to a hook call (an EQbTestAction); null answers 0.
extern std::function<int(const SQbTestCall&)> hookScript;

// A menu command that starts a background operation whose worker waits
// until `release` is set (at most ten seconds).
inline void ScriptOperationWaitingFor(HANDLE release) {
    hookScript = [release](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation))
            WaitForSingleObject(release, 10000);
        return 0;
    };
}

class InterfaceTest : public HostTest {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A document holding `text`.
    CDocument* NewDocument(const std::wstring& text);
    std::wstring Text(CDocument* document);
    JInkwell* Editor(CDocument* document) { return access.GetEditor(document); }
    // Installs test plug-in `fixture` as `name` and starts the handler.
    CPluginInstance* Start(const std::wstring& fixture, const std::wstring& name = L"",
                           bool folderForm = false);
    // Enables or disables a plug-in as the manager does.
    void SetEnabled(CPluginInstance* plugin, bool enabled) {
        CPluginUpdateBlock block(*handler);
        handler->SetPluginEnabled(plugin, enabled);
    }
    // The hook log entries of one plug-in, without the plug-in's prefix.
    std::vector<std::string> Log(const std::string& plugin) const;
    // The same without the C++ plug-in's probe and rethrow reports.
    std::vector<std::string> Exports(const std::string& plugin) const;
    // The host goes as at the program's end: the plug-in handler, then the
    // interface registries; messages still queued find no receiver.
    void EndHost();
    // Pumps messages until `done` or the timeout; false on timeout.
    bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 10000);
    CPluginInterfaceHandler_0_3& Handler03() { return factory03->GetHandler_0_3(); }
    CPluginInterfaceHandler_0_2& Factory02() { return factory03->GetHandler_0_2(); }

    // The factory (and with it the interface registries) lives on pages of
    // its own, given back to the system when the host goes: a worker that
    // still reads the host afterwards faults instead of reading freed
    // memory unseen.
    struct SPagedDelete {
        void operator()(CPluginInterfaceFactory* factory) const;
    };
    CFakeDocumentAccess access;
    std::unique_ptr<CPluginInterfaceFactory, SPagedDelete> factory03;
    std::unique_ptr<CPluginHandler> handler;
    std::vector<std::unique_ptr<char>> documentIds;
    uint32_t nextKey = 100;

    static fw::TForm* form;
};
