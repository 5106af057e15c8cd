/*
 * Applies the file-change dialog's actions inside one batch: a scope object begins the batch and
 * ends it once, each key is looked up again and its action is deferred or applied, with any
 * failure turned into text, and after the scope closes the plug-in notice and a single error
 * display follow.
 */
#include "FileChangeApply.h"

#include "base/TException.h"
#include "framework/Exception.h"
#include "framework/Strings.h"

#include <exception>

namespace {

// Ends the batch on every path: End() on the normal one (its failure is
// reported with the others), the destructor when something escaped.
class CBatchScope {
public:
    explicit CBatchScope(IFileChangeDocuments& documents) : documents(documents) {
        documents.BeginBatch();
    }
    // The destructor ends the batch only when End() was not reached, and swallows that failure
    // because another exception may already be unwinding.
    ~CBatchScope() {
        if (!ended) {
            try {
                documents.EndBatch();
            } catch (...) {
            }
        }
    }
    void End() {
        // Set before EndBatch so that a throwing EndBatch is not called a second time by the
        // destructor.
        ended = true;
        documents.EndBatch();
    }
    CBatchScope(const CBatchScope&) = delete;
    CBatchScope& operator=(const CBatchScope&) = delete;

private:
    IFileChangeDocuments& documents;
    bool ended = false;
};

// Rethrows the captured exception to learn its type; a tlib::TException's wide message is
// converted to ANSI, and an unknown type gives a fixed text.
std::string TextOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const fw::Exception& e) {
        return e.Message();
    } catch (const tlib::TException& e) {
        return fw::WideToAnsi(e.GetMessage());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

bool ApplyFileChangeActions(const TFileChangeActions& actions, IFileChangeDocuments& documents) {
    bool pluginChanged = false;
    std::vector<std::string> errors;
    {
        CBatchScope batch(documents);
        tlib::TArray<tlib::TString> keys = actions.GetKeys();
        for (int32_t i = 0; i < keys._GetCount(); ++i) {
            try {
                // Looked up again for each key: an earlier action (a Close
                // with its boxes) may have closed this document already.
                IFileChangeDocument* document = documents.FindDocument(keys[i]);
                if (!document)
                    continue;
                EFileChangeAction action = actions[keys[i]];
                if (document->IsBusy())
                    document->DeferFileChangeAction(action);
                else if (document->ApplyFileChangeAction(action))
                    pluginChanged = true;
            } catch (...) {
                errors.push_back(TextOf(std::current_exception()));
            }
        }
        try {
            batch.End();
        } catch (...) {
            errors.push_back(TextOf(std::current_exception()));
        }
    }
    // Runs after the scope has closed, so the batch is over before menus are rebuilt or errors
    // shown.
    if (pluginChanged)
        documents.NotifyPluginsChanged();
    if (!errors.empty())
        documents.ShowErrors(errors);
    return pluginChanged;
}
