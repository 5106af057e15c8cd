// The recent-documents list in memory, most recent first, at most nine
// entries. Paths are compared by their upper-case form, so one file opened
// under another letter case stays one entry (with the newest letter case).
#pragma once

#include "CRecentDocument.h"

#include "base/TArray.h"

class CRecentDocumentList {
public:
    const tlib::TArray<CRecentDocument>& Items() const { return items; }
    int32_t Count() const { return items._GetCount(); }

    void Assign(const tlib::TArray<CRecentDocument>& documents);
    // Puts path at the front: an entry already there (in any letter case)
    // moves and takes the new letter case; otherwise the oldest of nine
    // entries makes room.
    void Add(const tlib::TString& path);
    // The index of path in any letter case, or -1.
    int32_t Find(const tlib::TString& path) const;
    // Removes the entry of path (in any letter case); false when absent.
    bool Remove(const tlib::TString& path);
    void Clear() { items.Clear(); }

private:
    tlib::TArray<CRecentDocument> items;
};
