/*
 * Add takes ownership of an entry, Acquire and Release bracket each use of one, and Remove either
 * returns the entry or marks it for the last Release to return; each operation holds the lock only
 * for its own step.
 */
#include "plugin-sdk/CDocumentTable.h"

namespace QPlugin {

CDocumentTable::~CDocumentTable() {
    tlib::TArray<CDocumentInfo*> left = table.GetValues();
    for (int32_t i = 0; i < left._GetCount(); i++)
        if (left[i]->running == 0)
            delete left[i];
}

void CDocumentTable::Add(uint32_t key, std::unique_ptr<CDocumentInfo> info) {
    CLockGuard guard(lock);
    table.Add(key, info.get());
    // Ownership is released only after Add returns, so a duplicate key's throw frees the entry.
    info.release();
}

CDocumentInfo* CDocumentTable::Acquire(uint32_t key) {
    CLockGuard guard(lock);
    CDocumentInfo* info = table[key];
    info->running++;
    return info;
}

std::unique_ptr<CDocumentInfo> CDocumentTable::Release(CDocumentInfo* info) {
    CLockGuard guard(lock);
    info->running--;
    if (info->running == 0 && info->removed)
        return std::unique_ptr<CDocumentInfo>(info);
    return nullptr;
}

std::unique_ptr<CDocumentInfo> CDocumentTable::Remove(uint32_t key) {
    CLockGuard guard(lock);
    CDocumentInfo* info = table[key];
    table.Remove(key);
    if (info->running > 0) {
        info->removed = true;
        return nullptr;
    }
    return std::unique_ptr<CDocumentInfo>(info);
}

int32_t CDocumentTable::Count() {
    CLockGuard guard(lock);
    return table._GetCount();
}

} // namespace QPlugin
