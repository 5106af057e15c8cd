// The file-changed dialog without its window: one row per changed file,
// sorted by file name, then by path (upper-cased, unit by unit), each with
// one checked choice out of Reload, Detach, Close and Ignore.
//
// Rows and their choices:
// - A new row starts on Reload when the file exists and the document was
//   saved, on Detach when it had unsaved text, on Close when neither.
// - A later change of the same file updates the row: a file that came back
//   returns to Reload when the user has not chosen (or Reload was what the
//   row wanted); a file that went while Reload was checked moves to Detach
//   (unsaved text now) or Close, and Reload is wanted again when it returns.
// - Reload can be chosen only while the file exists.
//
// OK reads each document as it is at that moment: rows whose document has
// gone are skipped, the confirmation lists exactly the documents that are
// still open, unsaved now and set to Reload or Close; Cancel there applies
// nothing and keeps every choice. Applying may run message boxes inside
// which files change again: afterwards only the rows that were applied or
// skipped, and not changed again since, are dropped; the dialog closes when
// no row is left.
#pragma once

#include "FileChangeAction.h"
#include "IFileChangedSite.h"

#include "base/TString.h"

#include <cstdint>
#include <string>
#include <vector>

struct SFileChangeRow {
    tlib::TString path;
    tlib::TString key;
    tlib::TString name;
    tlib::TString nameKey;
    bool exists = false;
    bool unsaved = false; // when the row was made
    EFileChangeAction choice = fcaReload;
    bool userChose = false;
    bool reloadWanted = false;
    uint64_t stamp = 0; // raised by every change of this row's file

    bool ReloadEnabled() const { return exists; }
    // "Modified" or "Deleted".
    const char* ChangeText() const { return exists ? "Modified" : "Deleted"; }
    // The name, followed by " *" when the document had unsaved text.
    tlib::TString Caption() const;
};

class CFileChangedModel {
public:
    enum class EOkResult {
        Cancelled, // the user kept the unsaved text: nothing applied
        StayOpen,  // rows changed during the apply are still to be answered
        Close,     // every row was dealt with
    };

    explicit CFileChangedModel(IFileChangedSite& site) : site(site) {}

    const std::vector<SFileChangeRow>& Rows() const { return rows; }
    // The row of a path (any letter case), or -1.
    int Find(const tlib::TString& path) const;

    // A document's file changed: adds its row or updates it. unsaved is the
    // document's state now.
    void AddFile(const tlib::TString& path, bool unsaved);
    // The document closed or changed its path: its row goes. True when that
    // was the last row: the dialog closes.
    enum class ERemoveResult { NotListed, Removed, LastRow };
    ERemoveResult RemoveFile(const tlib::TString& path);
    // F5: every row whose file appeared or vanished since is updated.
    void RefreshRows();
    // A click on one of a row's choices; Reload is refused (false) while the
    // file does not exist.
    bool Choose(int row, EFileChangeAction choice);

    // The rows OK would confirm, by path (see above).
    tlib::TArray<tlib::TString> ConfirmationList();
    // OK. pluginChanged tells whether the caller shows the plug-in message,
    // rowsAtOk how many rows there were (the message depends on it).
    EOkResult Ok(bool& pluginChanged, int& rowsAtOk);

    // The message shown after OK when a plug-in changed.
    static const char* PluginChangedMessage(int rowsAtOk);

private:
    void Check(SFileChangeRow& row, EFileChangeAction choice);

    IFileChangedSite& site;
    std::vector<SFileChangeRow> rows;
    bool updating = false;
    uint64_t nextStamp = 1;
};

// Whether path names an existing file: a failed attribute test means "does
// not exist" only for "file not found" and "path not found"; any other
// failure (access denied, ...) counts as existing, so that a Reload shows
// its own error. A folder is not a file. attributes is the attribute test
// (GetFileAttributesW and GetLastError by default, where a name that only a
// look-alike answers to is not found; tests pass their own).
struct SAttributeResult {
    uint32_t attributes; // INVALID_FILE_ATTRIBUTES on failure
    uint32_t error;
};
using TAttributeTest = SAttributeResult (*)(const tlib::TString& path);
bool IsExistingFile(const tlib::TString& path, TAttributeTest attributes = nullptr);
