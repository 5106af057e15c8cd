// The recent documents as the program keeps them: the list in memory is the
// master copy, read once from the list file and written again, whole, after
// every change.
//
// The save path: the bytes are built first, then put in place by the atomic
// writer (a new temporary file beside the list, flushed, closed and renamed
// over it), so a failure at any point leaves the old file as it was. After
// the file, the registry copy of the paths is written ("Recent0",
// "Recent1", ... and the value after the last one deleted), then the site
// refreshes its windows. A failure of the file is reported once through the
// site and does not stop the later steps: the list in memory, the registry
// copy and the menus stay in step with each other.
#pragma once

#include "CRecentDocumentList.h"
#include "CRegistryOptions.h"
#include "IRecentDocumentsSite.h"

#include <cstdint>
#include <functional>
#include <vector>

class CRecentDocuments {
public:
    // Writes bytes to path atomically; throws on failure. The default is
    // Codex::WriteFileAtomically.
    using TAtomicWriter =
        std::function<void(const tlib::TString& path, const std::vector<uint8_t>& bytes)>;

    static const wchar_t* const FileName;      // "RecentDocuments.dat"
    static const wchar_t* const AdminFileName; // "RecentDocumentsAdmin.dat"

    CRecentDocuments(IRecentDocumentsSite& site, const CRegistryOptions& options,
                     const wchar_t* fileName, TAtomicWriter writer = nullptr);

    const tlib::TArray<CRecentDocument>& Items() const { return list.Items(); }
    int32_t Count() const { return list.Count(); }

    // Reads the list file. A missing folder or file, or a damaged file, gives
    // an empty list; nothing is reported and nothing is thrown.
    void Load();
    // A document was opened or saved under a new name: it moves to the
    // front. Does nothing while the option "RecentDocumentsEnabled" is off,
    // or for a path the list file cannot hold (see IsStorableRecentPath).
    void Add(const tlib::TString& path);
    // Opening the entry of path failed: it leaves the list. Found by its path
    // (the list may have changed while the user read the failure).
    void Remove(const tlib::TString& path);
    // Empties the list, whatever the option says.
    void Clear();

private:
    void Save();
    void WriteFile();
    void WriteMirror();

    IRecentDocumentsSite& site;
    const CRegistryOptions& options;
    tlib::TString fileName;
    TAtomicWriter writer;
    CRecentDocumentList list;
};
