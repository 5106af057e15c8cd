/*
 * Runs the save lifecycle. BeginSave claims the single saving slot, blocks editing, suspends the
 * file watch, collects plug-in handlers and appends the text-format filter, then returns a scope
 * whose End or destructor calls EndSave. EndSave runs each teardown step separately, keeping only
 * the first exception, so a failing step never stops the later ones.
 */
#include "app/textfile/CSavePipeline.h"

#include "app/textfile/CTextFormatFilter.h"
#include "framework/Exception.h"

#include <algorithm>
#include <exception>

// A scope still open when destroyed, as when an exception unwinds the saver, ends the save as
// failed. Any error is swallowed because a destructor must not throw.
CSaveScope::~CSaveScope() {
    if (pipeline) {
        try {
            End(true);
        } catch (...) {
        }
    }
}

// The pointer is cleared before EndSave runs, so even if End throws, the destructor will not end
// the save a second time.
void CSaveScope::End(bool failed) {
    CSavePipeline* p = pipeline;
    pipeline = nullptr;
    if (p)
        p->EndSave(failed);
}

CSavePipeline::CSavePipeline(ISavePlugins* plugins, ISaveMessages& messages)
    : plugins(plugins), messages(messages) {}

CSavePipeline::~CSavePipeline() {
    for (ISaveHandler* h : handlers)
        delete h;
}

void CSavePipeline::SetSavingDocument(ISaveDocument* document) {
    savingDocument = document;
    if (OnSavingDocumentChanged)
        OnSavingDocumentChanged(document);
}

CSaveScope CSavePipeline::BeginSave(ISaveDocument* document, const SSaveFormat& format) {
    if (savingDocument)
        throw fw::Exception("Document already saving");
    if (!document)
        throw fw::Exception("Invalid document");
    // A refusal here leaves nothing to undo: the save has not begun.
    if (plugins)
        plugins->CheckBeforeSave(document);
    SetSavingDocument(document);
    // From here, any throw out of BeginSave destroys this scope and runs EndSave. Since blocked
    // and watchSuspended are each set only after their step succeeds, EndSave undoes exactly what
    // was done.
    CSaveScope scope(this);
    handlers.clear();
    disabled.clear();
    // Nothing may change the text from here until the save has ended.
    document->BlockEditing();
    blocked = true;
    document->BeginSave();
    watchSuspended = true;
    if (plugins && plugins->GetSaveHandlers(document, *this)) {
        plugins->NotifyPluginsChanged();
        messages.Warn("A plug-in has changed or is invalid. The document may not have saved "
                      "correctly.");
    }
    CTextFormatFilter* filter =
        new CTextFormatFilter(format.encoding, format.newline, format.finalNewline);
    // If push_back fails, the chain does not yet own the filter, so it is deleted here.
    try {
        handlers.push_back(filter);
    } catch (...) {
        delete filter;
        throw;
    }
    textFormatFilter = filter;
    return scope;
}

void CSavePipeline::AddSaveHandler(ISaveHandler* handler) {
    if (!savingDocument)
        throw fw::Exception("Document not saving");
    handlers.push_back(handler);
}

// A handler with no plug-in is refused like one not in the chain. Its plug-in is recorded as
// disabled before DisablePlugin runs, so EndSave skips it even if disabling throws.
void CSavePipeline::RemoveSaveHandler(ISaveHandler* handler) {
    auto it = std::find(handlers.begin(), handlers.end(), handler);
    CPluginInstance* plugin = handler ? handler->GetPlugin() : nullptr;
    if (it == handlers.end() || !plugin)
        throw fw::Exception("Invalid save handler");
    handlers.erase(it);
    disabled.push_back(plugin);
    try {
        if (plugins)
            plugins->DisablePlugin(plugin);
    } catch (...) {
        delete handler;
        throw;
    }
    delete handler;
}

void CSavePipeline::EndSave(bool failed) {
    if (!savingDocument)
        throw fw::Exception("Document not saving");
    std::exception_ptr first;
    // Catches each step's exception, keeps only the first and lets the next step run; the first is
    // rethrown at the very end.
    auto step = [&](auto&& fn) {
        try {
            fn();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    ISaveDocument* document = savingDocument;
    bool pluginFailed = false;
    std::vector<ISaveHandler*> ending;
    // With the chain swapped out first, handlers is already empty if anything throws, so no
    // handler is ended or deleted twice.
    ending.swap(handlers);
    for (ISaveHandler* h : ending) {
        step([&] {
            CPluginInstance* plugin = h->GetPlugin();
            bool skip =
                plugin && std::find(disabled.begin(), disabled.end(), plugin) != disabled.end();
            if (skip)
                return;
            auto disable = [&] {
                if (!plugin)
                    return;
                disabled.push_back(plugin);
                pluginFailed = true;
                if (plugins)
                    plugins->DisablePlugin(plugin);
            };
            // A handler whose End throws or returns true has its plug-in disabled and recorded; a
            // thrown error still reaches step.
            bool bad;
            try {
                bad = h->End(failed);
            } catch (...) {
                disable();
                throw;
            }
            if (bad)
                disable();
        });
        delete h;
    }
    if (blocked) {
        blocked = false;
        step([&] { document->UnblockEditing(); });
    }
    textFormatFilter = nullptr;
    disabled.clear();
    step([&] { SetSavingDocument(nullptr); });
    // Cleared even if the callback threw, so the next BeginSave is not refused with "Document
    // already saving".
    savingDocument = nullptr;
    // Last, since it may act on the document (a file-change action chosen
    // while it was saved), even close it.
    if (watchSuspended) {
        watchSuspended = false;
        step([&] { document->EndSave(failed); });
    }
    if (pluginFailed)
        step([&] { messages.Warn("A plug-in has caused an error and will be disabled."); });
    if (first)
        std::rethrow_exception(first);
}
