/*
 * Connects one interface-0.2 plug-in library to the editor: it binds six exports, announces each
 * document to the plug-in on the first event sent for it, and turns menu clicks and saves into
 * document events. Each announced document gets edit, document and UI host objects, and each save
 * in progress gets an input and output object. All of them point into the handler's shared
 * function table and carry this interface's id and the document key. The handler keeps the
 * id-to-interface registry, and a module-level pointer reaches it through Instance(). The 8-bit
 * text and the strings handed out during a call are cached here and freed by AfterCall.
 */
#include "plugin-host/interfaces/CPluginInterface_0_2.h"
#include "plugin-host/guard/CheckedCall.h"

#include "plugin-host/CPluginInstance.h"
#include "plugin-host/InvalidReason.h"
#include "plugin-host/guard/CPluginCallGuard.h"
#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/CPluginInterface_0_0.h"
#include "plugin-host/interfaces/ExportBinding.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"
#include "plugin-host/interfaces/Text1252.h"

#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"

#include <cstring>

namespace {

// Set by each handler's constructor, so the most recently built handler wins; cleared only by that
// same handler's destructor.
CPluginInterfaceHandler_0_2* current = nullptr;

// One save of one document: holds its plug-in while it lives.
class CPluginSaveHandler_0_2 : public ISaveHandler {
public:
    // A null owner is allowed: no hold is taken, and the destructor then releases none.
    CPluginSaveHandler_0_2(CPluginInstance* owner, CPluginInterface_0_2* plugin,
                           CDocument* document)
        : owner(owner), plugin(plugin), document(document) {
        if (owner)
            owner->Hold();
    }
    ~CPluginSaveHandler_0_2() override {
        if (owner)
            owner->ReleaseHold();
    }
    // Copying is deleted so each Hold is matched by exactly one ReleaseHold.
    CPluginSaveHandler_0_2(const CPluginSaveHandler_0_2&) = delete;
    CPluginSaveHandler_0_2& operator=(const CPluginSaveHandler_0_2&) = delete;
    CPluginInstance* GetPlugin() override { return owner; }
    // The save's own calls count as the plug-in's use of the document.
    bool Process(Flow::ISource* source, Flow::ISink* sink) override {
        // The guard lives only for the plug-in call, keyed by the owning instance and this
        // document.
        CPluginCallGuard guard(CPluginCallGuard::KeyOf(owner), document);
        return plugin->SaveProcess(document, source, sink);
    }
    bool End(bool failed) override {
        CPluginCallGuard guard(CPluginCallGuard::KeyOf(owner), document);
        return plugin->SaveEnd(document, failed);
    }

private:
    CPluginInstance* owner;
    CPluginInterface_0_2* plugin;
    CDocument* document;
};

} // namespace

CPluginInterface_0_2::CPluginInterface_0_2(CPluginInterfaceHandler_0_2& handler, uint32_t id,
                                           CPluginInstance* owner)
    : CPluginInterfaceBase(handler.GetAccess()), handler(handler), id(id), owner(owner) {}

CPluginInterface_0_2::~CPluginInterface_0_2() {
    FreeStrings();
    handler.RemoveInterface(id);
}

bool CPluginInterface_0_2::Initialise(HMODULE library, uint32_t* reason) {
    module = library;
    // The bools are joined with & instead of &&, so every BindExport runs even after an earlier
    // one fails. The method returns true on failure, the same convention as the other calls.
    bool bound = BindExport(module, QB_EXPORT_PLUGIN_INITIALISE, QB_DECORATED_PLUGIN_INITIALISE_0_2,
                            initialise) &
                 BindExport(module, QB_EXPORT_PLUGIN_CLOSE, QB_DECORATED_PLUGIN_CLOSE, close) &
                 BindExport(module, QB_EXPORT_PLUGIN_EVENT, QB_DECORATED_PLUGIN_EVENT, event) &
                 BindExport(module, QB_EXPORT_PLUGIN_DOCUMENT_CREATE,
                            QB_DECORATED_PLUGIN_DOCUMENT_CREATE_0_2, documentCreate) &
                 BindExport(module, QB_EXPORT_PLUGIN_DOCUMENT_DELETE,
                            QB_DECORATED_PLUGIN_DOCUMENT_DELETE, documentDelete) &
                 BindExport(module, QB_EXPORT_PLUGIN_DOCUMENT_EVENT,
                            QB_DECORATED_PLUGIN_DOCUMENT_EVENT, documentEvent);
    if (!bound) {
        *reason = REASON_FUNCTION_MISSING;
        return true;
    }
    const SPluginTable_0_2* functions = handler.GetFunctions();
    // Only runs once all six exports are bound; a throw or failure inside the plug-in's initialise
    // becomes REASON_RUNTIME_ERROR.
    bool failed = CallExport(nullptr, [&] { CheckedCall::Stdcall(initialise, functions); });
    if (failed)
        *reason = REASON_RUNTIME_ERROR;
    return failed;
}

bool CPluginInterface_0_2::Close() {
    // Every announced document must already have had DocumentDelete; closing with any left is a
    // host error, not a plug-in failure.
    if (!documents.empty())
        throw fw::Exception("Documents not deleted");
    bool failed = CallExport(nullptr, [&] { CheckedCall::Stdcall(close); });
    streams.clear();
    return failed;
}

std::string CPluginInterface_0_2::AfterCall() {
    text.reset();
    FreeStrings();
    return std::string();
}

void CPluginInterface_0_2::NoteFailure(const std::string& error) {
    // The shared handler keeps one slot, so each failure overwrites the previous one, whichever
    // interface it came from.
    handler.lastCallError = error;
}

CDocument* CPluginInterface_0_2::GetDocument(uint32_t key) const {
    auto found = documents.find(key);
    if (found == documents.end())
        throw fw::Exception("CPluginInterface_0_2::GetDocument() - Invalid document id");
    return found->second;
}

JInkwell* CPluginInterface_0_2::Editor(uint32_t key) const {
    return access.GetEditor(GetDocument(key));
}

bool CPluginInterface_0_2::Announce(CDocument* document) {
    // Returns false without calling the plug-in when the document is already announced, so the
    // create export runs once per document key.
    uint32_t key = access.GetDocumentKey(document);
    if (documents.count(key))
        return false;
    // The document and its objects are recorded before the call. A failed create still leaves the
    // document known, so DocumentDelete will later call the plug-in for it.
    documents[key] = document;
    const SPluginTable_0_2* table = handler.GetFunctions();
    std::unique_ptr<SObjects> made(
        new SObjects{{&table->edit, id, key}, {&table->document, id, key}, {&table->ui, id, key}});
    SObjects* o = made.get();
    // The objects are held through unique_ptr, so their addresses stay fixed while the plug-in
    // keeps the pointers passed below.
    objects[key] = std::move(made);
    return CallExport(document, [&] {
        CheckedCall::Stdcall(documentCreate, key, &o->edit, &o->document, &o->ui);
    });
}

bool CPluginInterface_0_2::SendEvent(CDocument* document, uint32_t eventId, void* data) {
    // A failed announcement stops the event from being sent at all and counts as the event's
    // failure.
    if (Announce(document))
        return true;
    uint32_t key = access.GetDocumentKey(document);
    return CallExport(document, [&] { CheckedCall::Stdcall(documentEvent, key, eventId, data); });
}

bool CPluginInterface_0_2::Refused(CDocument* document) {
    // The same whole-document check interface 0.0 uses. A refused click makes its caller return
    // false, the same as a successful call.
    if (CPluginInterface_0_0::CarriedBy1252(access.GetEditor(document)))
        return false;
    access.ShowWarning(CPluginInterface_0_0::RefusalText());
    return true;
}

bool CPluginInterface_0_2::DocumentDelete(CDocument* document) {
    uint32_t key = access.GetDocumentKey(document);
    if (!documents.count(key))
        return false;
    // The entries are erased after the call whether it failed or not, so a document is never
    // deleted twice.
    bool failed = CallExport(document, [&] { CheckedCall::Stdcall(documentDelete, key); });
    objects.erase(key);
    documents.erase(key);
    return failed;
}

bool CPluginInterface_0_2::GetSaveHandlers(CDocument* document,
                                           tlib::TArray<ISaveHandler*>& handlers) {
    uint32_t answer = 0;
    if (SendEvent(document, deGetSaveHandlers, &answer))
        return true;
    // Any non-zero answer yields a single handler; interface 0.2 cannot ask for more than one.
    if (answer != 0)
        handlers.Add(new CPluginSaveHandler_0_2(owner, this, document));
    return false;
}

bool CPluginInterface_0_2::MenuCommand(CDocument* document) {
    if (Refused(document))
        return false;
    return SendEvent(document, deMenuCommand, nullptr);
}

bool CPluginInterface_0_2::MenuItemClick(CDocument* document, tlib::TString item) {
    if (Refused(document))
        return false;
    // The converted name lives until SendEvent returns, so the pointer given to the plug-in is
    // valid for the whole call. The const_cast exists only because the event data is untyped.
    std::string name = To1252(item, "CPluginInterface_0_2::MenuItemClick()");
    return SendEvent(document, deMenuItemClick, const_cast<char*>(name.c_str()));
}

bool CPluginInterface_0_2::CheckItemClick(CDocument* document, tlib::TString item, bool checked) {
    if (Refused(document))
        return false;
    std::string name = To1252(item, "CPluginInterface_0_2::CheckItemClick()");
    // The checked flag is passed as a byte of 0 or 1, followed by three zero bytes.
    SCheckItemData_0_2 data{name.c_str(), checked ? uint8_t(1) : uint8_t(0), {0, 0, 0}};
    return SendEvent(document, deCheckItemClick, &data);
}

bool CPluginInterface_0_2::RadioItemClick(CDocument* document, tlib::TString item,
                                          tlib::TString previous) {
    if (Refused(document))
        return false;
    std::string clicked = To1252(item, "CPluginInterface_0_2::RadioItemClick()");
    std::string before = To1252(previous, "CPluginInterface_0_2::RadioItemClick()");
    SRadioItemData_0_2 data{clicked.c_str(), before.c_str()};
    return SendEvent(document, deRadioItemClick, &data);
}

const char* CPluginInterface_0_2::Text(uint32_t key) {
    // The text is built once per call and reused until AfterCall or TextChanged drops it.
    if (!text) {
        JInkwell* editor = Editor(key);
        int length = editor->GetTextLength();
        // An empty document still gets a one-byte buffer, so the pointer returned is never null.
        text.reset(new char[length ? length : 1]);
        // Code page 1252 is single-byte, so a complete conversion yields one byte per UTF-16 unit.
        // For example, 120 units give 120 bytes, and any other count throws.
        if (length && WideCharToMultiByte(1252, 0, editor->GetText(), length, text.get(), length,
                                          nullptr, nullptr) != length)
            throw fw::Exception("CQBDocumentFunctions_0_2::Text() - WideCharToMultiByte() failed");
    }
    return text.get();
}

char* CPluginInterface_0_2::NewString(const std::string& value) {
    char* result = new char[value.size() + 1];
    std::memcpy(result, value.c_str(), value.size() + 1);
    // Registered so FreeString can tell its own pointers from others, and so FreeStrings can free
    // any still outstanding after the call.
    strings.insert(result);
    return result;
}

bool CPluginInterface_0_2::FreeString(char* value) {
    auto found = strings.find(value);
    // Null, foreign or already-freed pointers return false and are not deleted.
    if (!value || found == strings.end())
        return false;
    strings.erase(found);
    delete[] value;
    return true;
}

void CPluginInterface_0_2::FreeStrings() {
    for (char* value : strings)
        delete[] value;
    strings.clear();
}

CPluginInterface_0_2::SSaveStreams& CPluginInterface_0_2::Streams(uint32_t key) {
    auto found = streams.find(key);
    // Only a document with a save in progress, started by SaveProcess and not yet ended, has
    // streams.
    if (found == streams.end())
        throw fw::Exception("CPluginInterface_0_2::GetDocument() - Invalid document id");
    return *found->second;
}

bool CPluginInterface_0_2::SaveProcess(CDocument* document, Flow::ISource* source,
                                       Flow::ISink* sink) {
    uint32_t key = access.GetDocumentKey(document);
    std::unique_ptr<SSaveStreams>& made = streams[key];
    // Only the first Process call of a save creates the streams. Later calls reuse them, so the
    // reader keeps its position, and the source and sink passed on later calls are ignored.
    if (!made) {
        const SPluginTable_0_2* table = handler.GetFunctions();
        made.reset(new SSaveStreams);
        made->input = CQBObject_0_2{&table->input, id, key};
        made->output = CQBObject_0_2{&table->output, id, key};
        made->source = source;
        made->reader.reset(new Flow::CTextReader(source));
        made->sink = sink;
    }
    // The data holds addresses of the stored objects, which stay fixed until SaveEnd erases them.
    SSaveProcessData_0_2 data{&made->input, &made->output};
    return SendEvent(document, deSaveProcess, &data);
}

bool CPluginInterface_0_2::SaveEnd(CDocument* document, bool failed) {
    // The streams are dropped before the outcome is checked, so a failed save leaves none behind.
    // A failed save also sends no finished event.
    streams.erase(access.GetDocumentKey(document));
    if (failed)
        return false;
    return SendEvent(document, deSaveFinished, nullptr);
}

CPluginInterfaceHandler_0_2::CPluginInterfaceHandler_0_2(IPluginDocumentAccess& access)
    : access(access) {
    current = this;
}

CPluginInterfaceHandler_0_2::~CPluginInterfaceHandler_0_2() {
    if (current == this)
        current = nullptr;
}

CPluginInterfaceHandler_0_2& CPluginInterfaceHandler_0_2::Instance() {
    if (!current)
        throw fw::Exception("CPluginInterfaceHandler_0_2::Instance() - No handler");
    return *current;
}

CPluginInterface_0_2* CPluginInterfaceHandler_0_2::CreateInterface(CPluginInstance* owner) {
    // Ids come from a counter that only increases, so an id is never reused after its interface
    // removes itself.
    uint32_t id = nextId++;
    CPluginInterface_0_2* created = new CPluginInterface_0_2(*this, id, owner);
    interfaces[id] = created;
    return created;
}

CPluginInterface_0_2* CPluginInterfaceHandler_0_2::GetInterface(uint32_t id) const {
    auto found = interfaces.find(id);
    if (found == interfaces.end())
        throw fw::Exception("TSlowMap::operator []() - Key does not exist");
    return found->second;
}
