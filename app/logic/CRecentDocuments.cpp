/*
 * Loads the recent list once through a guarded read and saves the whole list after each change.
 * Save writes the list file, then the registry mirror of the paths, then tells the site. The
 * atomic writer can be replaced through the constructor.
 */
#include "CRecentDocuments.h"

#include "RecentDocumentsFile.h"

#include "base/CAtomicFile.h"
#include "base/DataFileGuard.h"
#include "base/TException.h"
#include "base/WinApi.h"
#include "base/WinHandle.h"
#include "framework/Exception.h"
#include "framework/Strings.h"

#include <cwchar>

namespace {

// The largest file a valid list can be: nine entries of the longest path.
constexpr uint64_t MaxListFileSize =
    4 + MaxRecentDocuments * (4 + 2 * uint64_t(MaxRecentPathLength));

// The file's bytes; false when it cannot be opened or read, or is larger
// than any valid list.
bool ReadWholeFile(const tlib::TString& path, std::vector<uint8_t>& bytes) {
    tlib::TWinHandle file(CreateFileW(path.GetData(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    const HANDLE raw = file.Get();
    LARGE_INTEGER size;
    // The size is checked before allocating, so an oversized file is rejected without being read.
    if (!GetFileSizeEx(raw, &size) || uint64_t(size.QuadPart) > MaxListFileSize)
        return false;
    bytes.resize(size_t(size.QuadPart));
    size_t done = 0;
    // ReadFile may return fewer bytes than asked. A read of zero bytes before the end counts as a
    // failure.
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(raw, bytes.data() + done, DWORD(bytes.size() - done), &got, nullptr) ||
            got == 0)
            return false;
        done += got;
    }
    return true;
}

tlib::TString JoinPath(const tlib::TString& folder, const tlib::TString& name) {
    // An empty folder, or one already ending in a backslash, is joined as it is; otherwise one
    // backslash is added, e.g. "C:\Data" plus name gives "C:\Data\name".
    if (folder.IsEmpty() || folder.GetData()[folder.length - 1] == L'\\')
        return folder + name;
    return folder + tlib::TString(1u, L"\\") + name;
}

} // namespace

const wchar_t* const CRecentDocuments::FileName = L"RecentDocuments.dat";
const wchar_t* const CRecentDocuments::AdminFileName = L"RecentDocumentsAdmin.dat";

CRecentDocuments::CRecentDocuments(IRecentDocumentsSite& site, const CRegistryOptions& options,
                                   const wchar_t* fileName, TAtomicWriter writer)
    : site(site), options(options), fileName(uint32_t(wcslen(fileName)), fileName),
      writer(std::move(writer)) {}

void CRecentDocuments::Load() {
    list.Clear();
    // Whatever fails while reading (the folder, the file, its contents)
    // leaves the list empty; the next change writes the file anew.
    bool read = tlib::ReadDataFileGuarded([&] {
        // Reading passes false here; WriteFile passes true.
        tlib::TString folder = site.RecentDocumentsFolder(false);
        if (folder.IsEmpty())
            return true;
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(JoinPath(folder, fileName), bytes))
            return true;
        tlib::TArray<CRecentDocument> documents;
        if (!ReadRecentDocuments(bytes.data(), bytes.size(), documents))
            return false;
        list.Assign(documents);
        return true;
    });
    if (!read)
        list.Clear();
}

void CRecentDocuments::Add(const tlib::TString& path) {
    // A path the file cannot hold is not listed: stored, it would make the
    // whole list read as damaged.
    if (!IsStorableRecentPath(path))
        return;
    // The option is checked on each Add, so turning it off stops new entries but keeps the
    // existing list.
    if (!options.ReadRecentDocumentsEnabled())
        return;
    list.Add(path);
    Save();
}

void CRecentDocuments::Remove(const tlib::TString& path) {
    // Saves only when an entry was actually removed.
    if (list.Remove(path))
        Save();
}

void CRecentDocuments::Clear() {
    list.Clear();
    // Saves even when the list was already empty, so the file and the registry are rewritten.
    Save();
}

void CRecentDocuments::Save() {
    // WriteFile catches its own errors, so the mirror and the notification still run after a
    // failed write.
    WriteFile();
    WriteMirror();
    site.RecentDocumentsChanged();
}

void CRecentDocuments::WriteFile() {
    try {
        std::vector<uint8_t> bytes = WriteRecentDocuments(list.Items());
        tlib::TString folder = site.RecentDocumentsFolder(true);
        tlib::TString path = JoinPath(folder, fileName);
        // A writer given at construction replaces WriteFileAtomically.
        if (writer)
            writer(path, bytes);
        else
            Codex::WriteFileAtomically(path, bytes.data(), uint32_t(bytes.size()));
    } catch (const fw::Exception& e) {
        // Both exception kinds become one report with a narrow message; other exception types are
        // not caught here.
        site.RecentDocumentsWriteFailed(e.Message());
    } catch (const tlib::TException& e) {
        site.RecentDocumentsWriteFailed(fw::WideToAnsi(e.GetMessage()));
    }
}

void CRecentDocuments::WriteMirror() {
    const tlib::TArray<CRecentDocument>& items = list.Items();
    int32_t count = items._GetCount();
    // Entries are written as Recent0 to Recent(count-1), and the value at count is deleted.
    // Example: going from five entries to four writes Recent0 to Recent3 and deletes Recent4.
    for (int32_t i = 0; i < count; ++i)
        options.SetString(
            CRegistryOptions::RecentValueName(i),
            fw::WideToAnsi(std::wstring(items[i].Path.GetData(), items[i].Path.length)));
    options.DeleteValue(CRegistryOptions::RecentValueName(count));
}
