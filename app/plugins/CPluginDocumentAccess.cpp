/*
 * Implements the plug-in interfaces' document access on top of the editor program. Per-document
 * calls go from a CDocument to its TForm1 window, which holds the editor control, the plug-in menu
 * items and the interrupt event. Program-wide calls go to the global App or to the framework's
 * message box. Most methods dereference document and document->Form without a check, so callers
 * must pass a live document that has a window. ShowMessageBox is the only one here that accepts a
 * null document.
 */
#include "app/plugins/CPluginDocumentAccess.h"

#include "app/CDocument.h"
#include "app/CQBApp.h"
#include "app/forms/TForm1.h"
#include "plugin-host/CPluginInstance.h"
#include "framework/Application.h"

uint32_t CPluginDocumentAccess::GetDocumentKey(CDocument* document) {
    return document->Id;
}

JInkwell* CPluginDocumentAccess::GetEditor(CDocument* document) {
    return document->Form->Inkwell;
}

bool CPluginDocumentAccess::IsSaving(CDocument* document) {
    return document->IsSaving();
}

bool CPluginDocumentAccess::IsBusy(CDocument* document) {
    // A document counts as busy exactly while its window holds an interrupt event.
    return document->Form->InterruptEvent != nullptr;
}

int CPluginDocumentAccess::ShowMessageBox(CDocument* document, const tlib::TString& text,
                                          uint32_t flags) {
    // Owned by the document's own window, whichever window is active: the
    // box belongs to the document the plug-in works on.
    HWND owner = document && document->Form ? document->Form->Handle() : nullptr;
    std::string caption = CQBApp::BoxCaption();
    // The text is copied by its stored length, not up to a NUL. The narrow caption is widened one
    // char per wchar_t, so only ASCII characters come across unchanged.
    return fw::Application().MessageBox(std::wstring(text.GetData(), text.length),
                                        std::wstring(caption.begin(), caption.end()), flags, owner);
}

bool CPluginDocumentAccess::IsMenuItemChecked(CDocument* document, CPluginInstance* plugin,
                                              const tlib::TString& item) {
    // These four menu calls all pass the plugin along, because the window keeps a separate set of
    // menu items for each plug-in.
    return document->Form->IsPluginMenuItemChecked(plugin, item);
}

void CPluginDocumentAccess::SetMenuItemChecked(CDocument* document, CPluginInstance* plugin,
                                               const tlib::TString& item, bool checked) {
    document->Form->SetPluginMenuItemChecked(plugin, item, checked);
}

tlib::TString CPluginDocumentAccess::GetSelectedRadioItem(CDocument* document,
                                                          CPluginInstance* plugin,
                                                          const tlib::TString& item) {
    return document->Form->GetSelectedPluginRadioItem(plugin, item);
}

void CPluginDocumentAccess::SetSelectedRadioItem(CDocument* document, CPluginInstance* plugin,
                                                 const tlib::TString& item) {
    document->Form->SetSelectedPluginRadioItem(plugin, item);
}

void CPluginDocumentAccess::StartPluginOperation(CDocument* document, CPluginInstance* plugin,
                                                 HANDLE interruptEvent) {
    // The interrupt event is handed on to the window, which then reports the document as busy
    // through IsBusy.
    document->Form->StartPluginOperation(plugin, interruptEvent);
}

void CPluginDocumentAccess::EndPluginOperation(CDocument* document) {
    document->Form->EndPluginOperation();
}

Codex::IFileSink* CPluginDocumentAccess::CreateTemporaryFile(const tlib::TString& extension,
                                                             tlib::TString& path) {
    return App->CreateTemporaryFile(extension, path);
}

bool CPluginDocumentAccess::PostToApp(UINT message, WPARAM wParam, LPARAM lParam) {
    // PostMessageW returns zero when the message cannot be queued, and that case becomes false.
    // Because the message is posted, it is handled later on the message window's thread and not
    // inside this call.
    return PostMessageW(App->GetMessageWindow(), message, wParam, lParam) != 0;
}

void CPluginDocumentAccess::PluginError(CPluginInstance* plugin) {
    App->PluginError(plugin);
}

void CPluginDocumentAccess::ShowError(const std::string& text) {
    // Unlike ShowMessageBox, errors and warnings use the framework's title and have no owner
    // window.
    fw::Application().MessageBox(text, fw::Application().Title(), MB_ICONERROR);
}

void CPluginDocumentAccess::ShowWarning(const std::string& text) {
    fw::Application().MessageBox(text, fw::Application().Title(), MB_ICONWARNING);
}
