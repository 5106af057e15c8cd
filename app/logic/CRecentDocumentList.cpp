/*
 * Keeps the entries in a TArray, newest at index 0, with at most MaxRecentDocuments entries.
 */
#include "CRecentDocumentList.h"

#include "PathText.h"
#include "RecentDocumentsFile.h"

void CRecentDocumentList::Assign(const tlib::TArray<CRecentDocument>& documents) {
    items.Clear();
    // Entries past MaxRecentDocuments are dropped; the first ones are kept.
    for (int32_t i = 0; i < documents._GetCount() && i < MaxRecentDocuments; ++i)
        items.Add(documents[i]);
}

int32_t CRecentDocumentList::Find(const tlib::TString& path) const {
    tlib::TString key = UpperCasePath(path);
    for (int32_t i = 0; i < items._GetCount(); ++i)
        if (UpperCasePath(items[i].Path) == key)
            return i;
    return -1;
}

void CRecentDocumentList::Add(const tlib::TString& path) {
    int32_t found = Find(path);
    // Removing the existing entry first means a re-added path never evicts the oldest one.
    // Example: with nine entries, re-adding the fifth still leaves nine.
    if (found >= 0)
        items.Remove(found);
    else if (items._GetCount() >= MaxRecentDocuments)
        items.Remove(items._GetCount() - 1);
    items.Insert(CRecentDocument(path), 0);
}

bool CRecentDocumentList::Remove(const tlib::TString& path) {
    int32_t found = Find(path);
    if (found < 0)
        return false;
    items.Remove(found);
    return true;
}
