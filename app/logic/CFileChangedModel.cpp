/*
 * Keeps the changed-file rows and decides which choice each row has checked; the dialog window
 * shows Rows() and passes clicks, F5 and OK on to this model. Rows are inserted at their sorted
 * place, so the vector never needs sorting. AddFile and RefreshRows ask the site whether files
 * exist. Ok asks the site for each document's current state, for confirmation and for the apply.
 * Stamps separate the rows that changed during the apply from the rows that were answered.
 */
#include "CFileChangedModel.h"

#include "PathText.h"

#include "base/IFileApi.h"
#include "base/WinApi.h"

#include <algorithm>

namespace {

// Unit by unit, as the keys are stored.
int CompareUnits(const tlib::TString& a, const tlib::TString& b) {
    // The shared prefix decides first. When it matches, the shorter string sorts first, e.g. "AB"
    // before "ABC". The uint16_t casts compare code units as unsigned values.
    uint32_t n = std::min(a.length, b.length);
    const wchar_t* x = a.GetData();
    const wchar_t* y = b.GetData();
    for (uint32_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return uint16_t(x[i]) < uint16_t(y[i]) ? -1 : 1;
    return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

// True when row sorts at or after (nameKey, key). find_if with this test finds the first row the
// new one must go before, which keeps rows ordered by name key and then by path key.
bool NotBefore(const SFileChangeRow& row, const tlib::TString& nameKey, const tlib::TString& key) {
    int byName = CompareUnits(row.nameKey, nameKey);
    return byName > 0 || (byName == 0 && CompareUnits(row.key, key) >= 0);
}

// The default attribute test. On failure it returns the system error, so IsExistingFile can tell
// "not found" apart from other errors.
SAttributeResult SystemAttributes(const tlib::TString& path) {
    DWORD attributes = GetFileAttributesW(path.GetData());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {attributes, GetLastError()};
    // Another file that only answers to the name: this one is gone.
    if (!Codex::IFileApi::Current().LookAlikeOf(path.GetData()).empty())
        return {INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND};
    return {attributes, 0};
}

} // namespace

tlib::TString SFileChangeRow::Caption() const {
    if (!unsaved)
        return name;
    return name + tlib::TString(2u, L" *");
}

bool IsExistingFile(const tlib::TString& path, TAttributeTest attributes) {
    // A null test falls back to SystemAttributes.
    SAttributeResult result = (attributes ? attributes : SystemAttributes)(path);
    // On failure only the two not-found errors mean absent; access denied, for example, returns
    // true.
    if (result.attributes == INVALID_FILE_ATTRIBUTES)
        return result.error != ERROR_FILE_NOT_FOUND && result.error != ERROR_PATH_NOT_FOUND;
    return (result.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int CFileChangedModel::Find(const tlib::TString& path) const {
    // A linear search on the upper-cased key, so the letter case of path does not matter.
    tlib::TString key = UpperCasePath(path);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].key == key)
            return int(i);
    return -1;
}

void CFileChangedModel::Check(SFileChangeRow& row, EFileChangeAction choice) {
    // Only a change of choice counts as a click: checking the choice that is already checked
    // leaves userChose and reloadWanted as they were.
    bool wasChecked = row.choice == choice;
    row.choice = choice;
    // A check from the dialog itself counts as a click, unless it is part
    // of an update.
    if (!updating && !wasChecked) {
        row.userChose = true;
        row.reloadWanted = choice == fcaReload;
    }
}

void CFileChangedModel::AddFile(const tlib::TString& path, bool unsaved) {
    // Existence is read before the lookup, so both a new row and an existing row get the current
    // value.
    bool exists = site.FileExists(path);
    tlib::TString key = UpperCasePath(path);
    int index = Find(path);
    bool existed = index >= 0;
    if (!existed) {
        SFileChangeRow row;
        row.path = path;
        row.key = key;
        row.name = FileNamePart(path);
        row.nameKey = UpperCasePath(row.name);
        row.unsaved = unsaved;
        // Unsaved text means Detach, whether or not the file exists. A saved document whose file
        // exists starts on Reload; a saved document whose file is missing starts on Close.
        row.choice = unsaved ? fcaDetach : exists ? fcaReload : fcaClose;
        row.userChose = false;
        row.reloadWanted = row.choice == fcaReload;
        // The first row that is not before the new one is where it goes, and index then points at
        // the inserted row.
        auto at = std::find_if(rows.begin(), rows.end(), [&](const SFileChangeRow& r) {
            return NotBefore(r, row.nameKey, row.key);
        });
        index = int(at - rows.begin());
        rows.insert(at, row);
    }
    SFileChangeRow& row = rows[size_t(index)];
    row.exists = exists;
    // Every call gives the row a fresh stamp, even when nothing else changes. Ok compares stamps
    // to find the rows that were touched during its apply.
    row.stamp = nextStamp++;
    if (!existed)
        return;
    if (exists) {
        // The file is back. Reload is checked again when the row was saved when it was made and
        // the user has not chosen, or when the row still wants Reload.
        if ((!row.unsaved && !row.userChose) || row.reloadWanted)
            Check(row, fcaReload);
    } else if (row.choice == fcaReload) {
        // The file vanished under Reload. reloadWanted makes the row return to Reload later.
        // updating stops Check from marking this as a user choice. The target choice uses the
        // current unsaved argument, not row.unsaved.
        row.reloadWanted = true;
        updating = true;
        Check(row, unsaved ? fcaDetach : fcaClose);
        updating = false;
    }
}

CFileChangedModel::ERemoveResult CFileChangedModel::RemoveFile(const tlib::TString& path) {
    int index = Find(path);
    if (index < 0)
        return ERemoveResult::NotListed;
    rows.erase(rows.begin() + index);
    return rows.empty() ? ERemoveResult::LastRow : ERemoveResult::Removed;
}

void CFileChangedModel::RefreshRows() {
    // AddFile of a listed file never adds or moves rows.
    for (size_t i = 0; i < rows.size(); ++i) {
        // Only rows whose existence flipped go through AddFile. The path is already listed, so the
        // row is updated in place and i stays valid.
        bool exists = site.FileExists(rows[i].path);
        if (exists != rows[i].exists)
            AddFile(rows[i].path, rows[i].unsaved);
    }
}

bool CFileChangedModel::Choose(int index, EFileChangeAction choice) {
    if (index < 0 || size_t(index) >= rows.size())
        return false;
    SFileChangeRow& row = rows[size_t(index)];
    // While the file is missing, Reload is refused and the row is left unchanged.
    if (choice == fcaReload && !row.ReloadEnabled())
        return false;
    row.choice = choice;
    row.userChose = true;
    row.reloadWanted = choice == fcaReload;
    return true;
}

tlib::TArray<tlib::TString> CFileChangedModel::ConfirmationList() {
    tlib::TArray<tlib::TString> paths;
    for (const SFileChangeRow& row : rows) {
        // Only Reload and Close throw away the document's text. Detach and Ignore keep it, so they
        // need no confirmation.
        if (row.choice != fcaReload && row.choice != fcaClose)
            continue;
        // Uses the document's state now, not the unsaved flag recorded when the row was made.
        SDocumentState state = site.DocumentState(row.key);
        if (state.present && state.unsaved)
            paths.Add(row.path);
    }
    return paths;
}

CFileChangedModel::EOkResult CFileChangedModel::Ok(bool& pluginChanged, int& rowsAtOk) {
    pluginChanged = false;
    // Counted before the apply, because rows can come and go during it.
    rowsAtOk = int(rows.size());
    tlib::TArray<tlib::TString> loss = ConfirmationList();
    // A refusal returns before anything is applied, so every row and choice stays as it was.
    if (loss._GetCount() > 0 && !site.ConfirmLoss(loss))
        return EOkResult::Cancelled;

    // The rows dealt with now, by key and stamp: the action map holds the
    // ones whose document is still open; the others are skipped as gone.
    struct SDealt {
        tlib::TString key;
        uint64_t stamp;
    };
    std::vector<SDealt> dealt;
    TFileChangeActions actions;
    for (const SFileChangeRow& row : rows) {
        // A row whose document has closed gets no action. It is still recorded as dealt with, so
        // it is dropped below.
        if (site.DocumentState(row.key).present)
            actions.Set(row.key, row.choice);
        dealt.push_back({row.key, row.stamp});
    }
    if (actions._GetCount() > 0)
        pluginChanged = site.ApplyActions(actions);

    // Rows may have come, gone or changed inside the apply.
    for (const SDealt& d : dealt) {
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const SFileChangeRow& r) { return r.key == d.key; });
        // A row whose stamp moved changed during the apply and stays to be answered again.
        // Example: a row stamped 3 at OK and restamped 5 during the apply is kept. A row removed
        // during the apply is not found and needs nothing.
        if (it != rows.end() && it->stamp == d.stamp)
            rows.erase(it);
    }
    return rows.empty() ? EOkResult::Close : EOkResult::StayOpen;
}

const char* CFileChangedModel::PluginChangedMessage(int rowsAtOk) {
    // One row at OK gives the singular text; any other count gives the plural.
    return rowsAtOk == 1 ? "A plug-in has changed. The document may not have reloaded correctly."
                         : "A plug-in has changed. Some documents may not have reloaded correctly.";
}
