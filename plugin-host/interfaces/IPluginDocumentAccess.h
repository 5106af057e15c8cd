// What the interface hosts need from the application around a document:
// its key, its editor control, its window's menu services and busy state,
// and the application's temporary files, message window and error display.
// The application implements it over CQBApp and TForm1; the tests use a
// fake over a hidden JInkwell. Everything runs on the user-interface
// thread except PostMessage.
#pragma once

#include "base/IFileSink.h"
#include "base/TString.h"

#include <windows.h>

#include <cstdint>
#include <string>

class CDocument;
class CPluginInstance;
class JInkwell;

class IPluginDocumentAccess {
public:
    virtual ~IPluginDocumentAccess() = default;
    virtual uint32_t GetDocumentKey(CDocument* document) = 0;
    virtual JInkwell* GetEditor(CDocument* document) = 0;
    // The document is being saved (its text is being streamed to the file).
    virtual bool IsSaving(CDocument* document) = 0;
    virtual bool IsBusy(CDocument* document) = 0;
    // The plug-in's message box, owned by the document's window, with the
    // build's message-box caption.
    virtual int ShowMessageBox(CDocument* document, const tlib::TString& text, uint32_t flags) = 0;

    // The window's menu items of a plug-in.
    virtual bool IsMenuItemChecked(CDocument* document, CPluginInstance* plugin,
                                   const tlib::TString& item) = 0;
    virtual void SetMenuItemChecked(CDocument* document, CPluginInstance* plugin,
                                    const tlib::TString& item, bool checked) = 0;
    virtual tlib::TString GetSelectedRadioItem(CDocument* document, CPluginInstance* plugin,
                                               const tlib::TString& item) = 0;
    virtual void SetSelectedRadioItem(CDocument* document, CPluginInstance* plugin,
                                      const tlib::TString& item) = 0;

    // The busy state of the document's window while a background operation
    // runs.
    virtual void StartPluginOperation(CDocument* document, CPluginInstance* plugin,
                                      HANDLE interruptEvent) = 0;
    virtual void EndPluginOperation(CDocument* document) = 0;

    // An open temporary file with the given extension; its full path.
    virtual Codex::IFileSink* CreateTemporaryFile(const tlib::TString& extension,
                                                  tlib::TString& path) = 0;
    // Posts to the application's message window (any thread); false when the
    // queue refused it.
    virtual bool PostToApp(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Disables the plug-in as a run-time error and tells the user.
    virtual void PluginError(CPluginInstance* plugin) = 0;
    // Shows an error the way the framework's error display does.
    virtual void ShowError(const std::string& text) = 0;
    // A warning box with the build's caption.
    virtual void ShowWarning(const std::string& text) = 0;
};
