// The interface hosts' view of a document: its CDocument record, its window
// (TForm1) with the editor control, the plug-in menu items and the busy
// state, and CQBApp's temporary files, message window and error display.
#pragma once

#include "plugin-host/interfaces/IPluginDocumentAccess.h"

class CPluginDocumentAccess : public IPluginDocumentAccess {
public:
    uint32_t GetDocumentKey(CDocument* document) override;
    JInkwell* GetEditor(CDocument* document) override;
    bool IsSaving(CDocument* document) override;
    bool IsBusy(CDocument* document) override;
    int ShowMessageBox(CDocument* document, const tlib::TString& text, uint32_t flags) override;
    bool IsMenuItemChecked(CDocument* document, CPluginInstance* plugin,
                           const tlib::TString& item) override;
    void SetMenuItemChecked(CDocument* document, CPluginInstance* plugin, const tlib::TString& item,
                            bool checked) override;
    tlib::TString GetSelectedRadioItem(CDocument* document, CPluginInstance* plugin,
                                       const tlib::TString& item) override;
    void SetSelectedRadioItem(CDocument* document, CPluginInstance* plugin,
                              const tlib::TString& item) override;
    void StartPluginOperation(CDocument* document, CPluginInstance* plugin,
                              HANDLE interruptEvent) override;
    void EndPluginOperation(CDocument* document) override;
    Codex::IFileSink* CreateTemporaryFile(const tlib::TString& extension,
                                          tlib::TString& path) override;
    bool PostToApp(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PluginError(CPluginInstance* plugin) override;
    void ShowError(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
};
