// The undo history: a list of records with a position. Records 0..position-1
// can be undone, records position..count-1 redone. Slots past count may still
// hold discarded records; they are deleted when their slot is reused, by
// Clear and by the destructor.
//
// Records open lazily. BeginRecord only says that the next value or text
// change starts a new record; the record is created by the first of them
// (OpenRecord), with the state values captured when the operation began
// (SetPendingValues). An operation that records nothing leaves no record.
//
// Opening a record below count discards what could have been redone. When the
// saved position (the one at which the text counts as unchanged) lay in that
// discarded branch it can never be reached again, so it is forgotten (set to
// -1) through the pointer given at construction.
#pragma once

#include "editor-control/text/CUndoDiff.h"

#include <vector>

namespace Inkwell {

class IInkEdit;

class CUndoManager {
public:
    // control receives the undo-state notifications (may be null);
    // savedPosition, when given, is the owner's saved position.
    explicit CUndoManager(IInkEdit* control, int* savedPosition = nullptr);
    ~CUndoManager();
    CUndoManager(const CUndoManager&) = delete;
    CUndoManager& operator=(const CUndoManager&) = delete;

    bool CanUndo() const { return position != 0; }
    bool CanRedo() const { return position != count; }
    int GetPosition() const { return position; }
    int GetCount() const { return count; }
    // True while the record that receives values is already created.
    bool IsRecordOpen() const { return recordIndex != position; }

    void BeginRecord();
    // The old values a record takes when the next value opens it.
    void SetPendingValues(const int values[CUndoDiff::ValueCount]);

    void SetOldValue(int index, int value);
    void SetNewValue(int index, int value);
    void AddTextDiff(CTextLocation start, CTextLocation oldEnd, const tlib::TString& removed,
                     CTextLocation newEnd, const tlib::TString& inserted);

    // Step back or forward; the returned record stays owned by the manager.
    CUndoDiff* Undo();
    CUndoDiff* Redo();
    void Clear();

private:
    void OpenRecord();
    void Notify();

    IInkEdit* control;
    int* savedPosition;
    int position;
    int count;
    int recordIndex;
    std::vector<CUndoDiff*> records;
    int pending[CUndoDiff::ValueCount];
};

} // namespace Inkwell
