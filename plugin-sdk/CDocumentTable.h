// QPlugin::CDocumentTable: the plug-in's documents by host document key,
// safe for the host's worker thread.
//
// Design: one critical section guards the table and each entry's count of
// background-operation calls. It is held only for the table operation
// itself, never across a call into the host or into the plug-in (a worker
// waiting in Invoke while holding it would deadlock the user-interface
// thread). Every document event acquires its entry (count + 1) and releases
// it when the call has returned: a background operation on the worker, and
// on the user-interface thread an event whose box or dialog runs a message
// loop, in which the host may delete the document. Removing an entry whose
// count is not 0 takes it out of the table at once and leaves the freeing
// to the last release, so no running call reaches freed wrappers.
#pragma once

#include "plugin-sdk/CCriticalSection.h"
#include "plugin-sdk/CDocumentInfo.h"

#include "base/THashTable.h"

#include <cstdint>
#include <memory>

namespace QPlugin {

class CDocumentTable {
public:
    CDocumentTable() = default;
    CDocumentTable(const CDocumentTable&) = delete;
    CDocumentTable& operator=(const CDocumentTable&) = delete;
    // Frees the entries still in the table (none when the host deleted every
    // document first).
    ~CDocumentTable();

    // "THashTable::Add() - Key already exists" for a key in the table; the
    // entry is then freed.
    void Add(uint32_t key, std::unique_ptr<CDocumentInfo> info);
    // The entry, counted as in use ("THashTable::operator []() - Key does
    // not exist").
    CDocumentInfo* Acquire(uint32_t key);
    // Ends one use; returns the entry when the caller must now free it.
    std::unique_ptr<CDocumentInfo> Release(CDocumentInfo* info);
    // Takes the entry out; returns it when nothing uses it (the caller frees
    // it), else null (the last Release returns it).
    std::unique_ptr<CDocumentInfo> Remove(uint32_t key);
    int32_t Count();

private:
    CCriticalSection lock;
    tlib::THashTable<CDocumentInfo*> table;
};

} // namespace QPlugin
