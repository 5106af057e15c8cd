/*
 * Keeps the undo history as owned CUndoDiff pointers with three counters: position, count and
 * recordIndex. recordIndex equals position while no record is open, and position - 1 while the
 * newest record still takes changes. The setters open a record on demand through OpenRecord. Undo
 * and Redo set recordIndex to the new position, so the next change opens a fresh record there and
 * cuts off the redo branch.
 */
#include "editor-control/text/CUndoManager.h"

#include "editor-control/view/frames/IInkEdit.h"
#include "framework/Exception.h"

#include <memory>

namespace Inkwell {

CUndoManager::CUndoManager(IInkEdit* control, int* savedPosition)
    : control(control), savedPosition(savedPosition), position(0), count(0), recordIndex(0) {
    // The pending values stay 0 until SetPendingValues, so a record opened before that call starts
    // with all old values 0.
    for (int& v : pending)
        v = 0;
}

CUndoManager::~CUndoManager() {
    for (CUndoDiff* r : records)
        delete r;
}

void CUndoManager::Notify() {
    if (control)
        control->NotifyUndoStateChange(CanUndo(), CanRedo());
}

void CUndoManager::BeginRecord() {
    if (recordIndex != position) {
        // The record that took changes so far is complete.
        records[recordIndex]->Close();
        // recordIndex now equals position, so the next change opens a new record.
        recordIndex += 1;
    }
}

void CUndoManager::SetPendingValues(const int values[CUndoDiff::ValueCount]) {
    for (int i = 0; i < CUndoDiff::ValueCount; ++i)
        pending[i] = values[i];
}

void CUndoManager::OpenRecord() {
    if (recordIndex != position)
        return;
    // Allocate first, so that a failure leaves the history as it was.
    std::unique_ptr<CUndoDiff> record(new CUndoDiff());
    for (int i = 0; i < CUndoDiff::ValueCount; ++i)
        record->SetOldValue(i, pending[i]);
    if (position == static_cast<int>(records.size()))
        records.push_back(nullptr);
    // The slot may hold a record discarded by Undo; it is replaced here, and deleting a null slot
    // does nothing.
    delete records[position];
    records[position] = record.release();
    // Example: position 2, count 4, saved 3. The record opened here replaces record 2 and count
    // becomes 3, so state 3 can't be reached and saved becomes -1; a saved 2 would stay.
    if (savedPosition && *savedPosition > position && count > position)
        *savedPosition = -1;
    position += 1;
    count = position;
    Notify();
}

void CUndoManager::SetOldValue(int index, int value) {
    OpenRecord();
    records[recordIndex]->SetOldValue(index, value);
}

void CUndoManager::SetNewValue(int index, int value) {
    OpenRecord();
    records[recordIndex]->SetNewValue(index, value);
}

void CUndoManager::AddTextDiff(CTextLocation start, CTextLocation oldEnd,
                               const tlib::TString& removed, CTextLocation newEnd,
                               const tlib::TString& inserted) {
    OpenRecord();
    records[recordIndex]->AddTextDiff(start, oldEnd, removed, newEnd, inserted);
}

CUndoDiff* CUndoManager::Undo() {
    if (!CanUndo())
        throw fw::Exception("CUndoManager::Undo() - Invalid operation");
    position -= 1;
    Notify();
    // With recordIndex equal to position no record is open, so a change after Undo opens a new one
    // in this slot.
    recordIndex = position;
    return records[position];
}

CUndoDiff* CUndoManager::Redo() {
    if (!CanRedo())
        throw fw::Exception("CUndoManager::Undo() - Invalid operation");
    position += 1;
    Notify();
    recordIndex = position;
    return records[position - 1];
}

void CUndoManager::Clear() {
    for (CUndoDiff* r : records)
        delete r;
    records.clear();
    position = count = recordIndex = 0;
    Notify();
}

} // namespace Inkwell
