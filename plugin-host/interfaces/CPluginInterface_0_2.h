// CPluginInterface_0_2: the host side of one plug-in of the older interface
// 0.2. The plug-in gets small host objects (CQBObject_0_2) that point at
// their own part of the 37-entry function table: per announced document an
// edit, a document and a UI object, and during a save an input and an
// output stream object. Text is 8-bit, code page 1252, NUL-terminated.
//
// After every call into the plug-in the cached 8-bit text and the strings
// handed out for the call are freed, and a modify block the call left open
// is closed and fails it. A save handler reports the plug-in's failure, so
// a failed event 4 fails the save instead of writing a garbled file.
#pragma once

#include "plugin-host/interfaces/CPluginInterfaceBase.h"
#include "plugin-host/abi/PluginAbi.h"

#include "base/CTextReader.h"

#include <map>
#include <memory>
#include <set>
#include <string>

class CPluginInterfaceHandler_0_2;
class IPluginDocumentAccess;
class JInkwell;

class CPluginInterface_0_2 : public CPluginInterfaceBase {
public:
    CPluginInterface_0_2(CPluginInterfaceHandler_0_2& handler, uint32_t id, CPluginInstance* owner);
    ~CPluginInterface_0_2() override;
    CPluginInterface_0_2(const CPluginInterface_0_2&) = delete;
    CPluginInterface_0_2& operator=(const CPluginInterface_0_2&) = delete;

    bool Initialise(HMODULE module, uint32_t* reason) override;
    bool Close() override;
    void DocumentCreate(CDocument*) override {}
    bool DocumentDelete(CDocument* document) override;
    bool DocumentReload(CDocument*) override { return false; }
    bool GetSaveHandlers(CDocument* document, tlib::TArray<ISaveHandler*>& handlers) override;
    bool MenuCommand(CDocument* document) override;
    bool MenuItemClick(CDocument* document, tlib::TString item) override;
    bool CheckItemClick(CDocument* document, tlib::TString item, bool checked) override;
    bool RadioItemClick(CDocument* document, tlib::TString item, tlib::TString previous) override;

    uint32_t GetId() const { return id; }
    CPluginInstance* GetOwner() const { return owner; }
    IPluginDocumentAccess& Access() const { return access; }
    // "CPluginInterface_0_2::GetDocument() - Invalid document id".
    CDocument* GetDocument(uint32_t key) const;
    JInkwell* Editor(uint32_t key) const;

    // The cached 8-bit text of the current call.
    const char* Text(uint32_t key);
    void TextChanged() { text.reset(); }
    // 8-bit strings handed out (GetLine, GetSelectedRadioItem).
    char* NewString(const std::string& value);
    bool FreeString(char* value);

    // Save streams of a document.
    struct SSaveStreams {
        CQBObject_0_2 input;
        CQBObject_0_2 output;
        Flow::ISource* source = nullptr;
        std::unique_ptr<Flow::CTextReader> reader;
        Flow::ISink* sink = nullptr;
    };
    SSaveStreams& Streams(uint32_t key);
    bool SaveProcess(CDocument* document, Flow::ISource* source, Flow::ISink* sink);
    bool SaveEnd(CDocument* document, bool failed);

private:
    struct SObjects {
        CQBObject_0_2 edit, document, ui;
    };
    CPluginInterfaceHandler_0_2& handler;
    uint32_t id;
    CPluginInstance* owner;
    PFN_PluginInitialise_0_2 initialise = nullptr;
    PFN_PluginClose close = nullptr;
    PFN_PluginEvent event = nullptr;
    PFN_PluginDocumentCreate_0_2 documentCreate = nullptr;
    PFN_PluginDocumentDelete documentDelete = nullptr;
    PFN_PluginDocumentEvent documentEvent = nullptr;
    std::map<uint32_t, CDocument*> documents;
    std::map<uint32_t, std::unique_ptr<SObjects>> objects;
    std::map<uint32_t, std::unique_ptr<SSaveStreams>> streams;
    std::unique_ptr<char[]> text;
    std::set<char*> strings;

    // CPluginInterfaceBase: the cached text and the strings of the call go
    // after it.
    std::string AfterCall() override;
    void NoteFailure(const std::string& error) override;
    bool Announce(CDocument* document);
    bool SendEvent(CDocument* document, uint32_t eventId, void* data);
    // Refuses (with a warning) a document that code page 1252 cannot carry.
    bool Refused(CDocument* document);
    void FreeStrings();
};

class CPluginInterfaceHandler_0_2 {
public:
    explicit CPluginInterfaceHandler_0_2(IPluginDocumentAccess& access);
    ~CPluginInterfaceHandler_0_2();
    static CPluginInterfaceHandler_0_2& Instance();
    CPluginInterface_0_2* CreateInterface(CPluginInstance* owner);
    void RemoveInterface(uint32_t id) { interfaces.erase(id); }
    // "TSlowMap::operator []() - Key does not exist" for an unknown id.
    CPluginInterface_0_2* GetInterface(uint32_t id) const;
    IPluginDocumentAccess& GetAccess() const { return access; }
    const SPluginTable_0_2* GetFunctions() const;
    std::string lastCallError;

private:
    IPluginDocumentAccess& access;
    std::map<uint32_t, CPluginInterface_0_2*> interfaces;
    uint32_t nextId = 0;
};
