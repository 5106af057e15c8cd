// CPluginInterface_0_0: the host side of a plug-in of interface 0.0 (an
// ItemName and an Activate export, 8-bit text in code page 1252). A click
// calls Activate with a fresh record of 14 host functions that work on the
// clicked document.
//
// Module state: the functions take no document, so the state of the one
// Activate call in progress (the editor control, the cached text, the line
// buffers handed out) is a module-level pointer. It is saved and restored
// around each Activate, so a nested call of another 0.0 plug-in inside a
// nested message loop cannot corrupt it. Every buffer handed out stays
// valid until the call returns; the text cache is dropped whenever the
// text changes, so a plug-in that edits and then reads gets the new text.
//
// What cannot be carried: before Activate the whole document is checked;
// a character that code page 1252 cannot carry one-to-one (or a NUL) makes
// the click a refusal with a warning, before any plug-in code runs.
#pragma once

#include "plugin-host/IPluginInterface.h"
#include "plugin-host/abi/PluginAbi.h"

class IPluginDocumentAccess;
class JInkwell;

class CPluginInterface_0_0 : public IPluginInterface {
public:
    explicit CPluginInterface_0_0(IPluginDocumentAccess& access) : access(access) {}

    bool Initialise(HMODULE module, uint32_t* reason) override;
    bool Close() override { return false; }
    void DocumentCreate(CDocument*) override {}
    bool DocumentDelete(CDocument*) override { return false; }
    bool DocumentReload(CDocument*) override { return false; }
    bool GetSaveHandlers(CDocument*, tlib::TArray<ISaveHandler*>&) override { return false; }
    bool MenuCommand(CDocument* document) override;
    bool MenuItemClick(CDocument*, tlib::TString) override { return false; }
    bool CheckItemClick(CDocument*, tlib::TString, bool) override { return false; }
    bool RadioItemClick(CDocument*, tlib::TString, tlib::TString) override { return false; }
    bool HasFaulted() const override { return faulted; }
    bool WasInterrupted() const override { return interrupted; }

    // Every character of the editor's text is carried by code page 1252.
    static bool CarriedBy1252(JInkwell* editor);
    static const char* RefusalText();

private:
    IPluginDocumentAccess& access;
    PFN_Activate activate = nullptr;
    bool faulted = false;
    bool interrupted = false;
    HMODULE module = nullptr;
};
