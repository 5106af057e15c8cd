// QPlugin::CQDocument: one host document as the plug-in sees it. The kit
// calls one virtual per event; each default does nothing.
//
// Ownership and threads: the kit owns the document object and its wrappers
// and deletes them when the host deletes the document. When that happens
// while an event of the document still runs (a background operation, or an
// event whose box or dialog runs a message loop), the freeing is left to
// that event, which may go on using the object and its wrappers until it
// returns. A document object may therefore be destroyed on the host's
// worker thread: its destructor must not call the host.
#pragma once

#include "plugin-sdk/ISaveHandler.h"

#include "base/TArray.h"
#include "base/TString.h"

namespace QPlugin {

class CQBEditor;
class CQBDocument;
class CQBWindow;

class CQDocument {
public:
    CQDocument(CQBEditor* editor, CQBDocument* document, CQBWindow* window)
        : editor(editor), document(document), window(window) {}
    CQDocument(const CQDocument&) = delete;
    CQDocument& operator=(const CQDocument&) = delete;
    virtual ~CQDocument() = default;

    virtual void MenuCommand() {}
    virtual void MenuItemClick(tlib::TString /*item*/) {}
    virtual void CheckItemClick(tlib::TString /*item*/, bool /*checked*/) {}
    virtual void RadioItemClick(tlib::TString /*item*/, tlib::TString /*previous*/) {}
    virtual void Reload() {}
    // Appends new handlers for a save that begins; the kit owns them.
    virtual void GetSaveHandlers(tlib::TArray<ISaveHandler*>& /*handlers*/) {}

protected:
    CQBEditor* editor;
    CQBDocument* document;
    CQBWindow* window;
};

} // namespace QPlugin
