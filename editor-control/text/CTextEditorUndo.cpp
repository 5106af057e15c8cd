// CTextEditor: the operation bracket, undo and redo.
//
// An operation continues the previous undo record when both are typing (or
// both deleting) in a compatible kind and the cursor has not moved since the
// previous one ended; otherwise it starts a record, which opens when its
// first value or change is recorded. Undo and redo replay a record's changes
// through CText::Replace with the event handler muted, restore the eleven
// state values and redraw the whole view once.
#include "editor-control/text/CTextEditor.h"

#include "editor-control/text/CTextEditorScopes.h"
#include "editor-control/text/CUndoManager.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "framework/Exception.h"

#include <algorithm>

namespace Inkwell {

namespace {

bool Continues(int previous, int next) {
    switch (previous) {
    case 1:
        return next == 1 || next == 2;
    case 2:
        return next == 2;
    case 3:
        return next == 3 || next == 4;
    case 4:
        return next == 4;
    default:
        return false;
    }
}

} // namespace

void CTextEditor::BeginOperation(char kind) {
    if (operationOpen)
        throw fw::Exception("CTextEditor::BeginOperation() - Operation already begun");
    bool continues = mergeKind != 0 && kind != 0 && cursorX == lastOpCursorX &&
                     cursorY == lastOpCursorY && Continues(mergeKind, kind);
    if (!continues)
        undo->BeginRecord();
    if (!undo->IsRecordOpen()) {
        // The record opens lazily with the state as it is now.
        int values[CUndoDiff::ValueCount];
        CaptureValues(values);
        undo->SetPendingValues(values);
    }
    operationOpen = true;
    mergeKind = static_cast<uint8_t>(kind);
}

void CTextEditor::EndOperation() {
    if (!operationOpen)
        throw fw::Exception("CTextEditor::EndOperation() - Operation not started");
    CloseChangeFrame();
    operationOpen = false;
    lastOpCursorX = cursorX;
    lastOpCursorY = cursorY;
    if (resetChangedPending) {
        resetChangedPending = false;
        ResetChanged();
    }
}

bool CTextEditor::GetCanUndo() const {
    return undo->CanUndo();
}
bool CTextEditor::GetCanRedo() const {
    return undo->CanRedo();
}

void CTextEditor::ClearUndoBuffers() {
    // Inside an operation the open record is still being written.
    if (operationOpen)
        return;
    undo->Clear();
    savedUndoPosition = textChanged ? -1 : 0;
    mergeKind = 0;
}

void CTextEditor::Undo() {
    if (operationOpen || blocked || !undo->CanUndo())
        return;
    ApplyRecord(undo->Undo(), false);
}

void CTextEditor::Redo() {
    if (operationOpen || blocked || !undo->CanRedo())
        return;
    ApplyRecord(undo->Redo(), true);
}

void CTextEditor::ReplayReplace(CTextLocation start, CTextLocation end,
                                const tlib::TString& replacement) {
    int lines = LineCount();
    if (start.y >= lines) {
        // A change recorded in virtual space of the end line: the text there
        // is stored as a new last line, padded from column 0, as the engine's
        // own Replace stores it.
        if (replacement.IsEmpty())
            return;
        tlib::TString padded = tlib::TString(static_cast<int32_t>(L' '), start.x) + replacement;
        text->Replace(CTextLocation(0, lines), CTextLocation(0, lines), padded);
        return;
    }
    if (end.y >= lines)
        end = CTextLocation(0, lines);
    text->Replace(start, end, replacement);
}

void CTextEditor::ApplyRecord(CUndoDiff* record, bool forward) {
    {
        CReplayScope replay(this);
        try {
            const std::vector<CTextDiff>& diffs = record->GetTextDiffs();
            if (forward) {
                for (const CTextDiff& d : diffs)
                    ReplayReplace(d.start, d.oldEnd, d.inserted);
            } else {
                for (size_t i = diffs.size(); i-- > 0;)
                    ReplayReplace(diffs[i].start, diffs[i].newEnd, diffs[i].removed);
            }
        } catch (...) {
            RepairAfterFailedReplay();
            throw;
        }
        int v[CUndoDiff::ValueCount];
        for (int i = 0; i < CUndoDiff::ValueCount; ++i)
            v[i] = forward ? record->GetNewValue(i) : record->GetOldValue(i);
        SetViewPosition(std::max(v[0], 0), std::max(v[1], 0));
        int line = std::min(std::max(v[3], 0), LineCount());
        if (v[2] == cursorX && line == cursorY)
            UpdateCursorIP();
        else
            SetCursor(std::max(v[2], 0), line);
        selState = static_cast<uint8_t>(v[4]);
        anchorIP = v[5];
        anchorLine = v[6];
        endIP = v[7];
        endLine = v[8];
        selNonEmpty = selState == 2 && (endIP != anchorIP || endLine != anchorLine);
        widestWidth = v[9];
        widestLine = v[10];
        otherWidest = -1;
    }
    if (undo->GetPosition() == savedUndoPosition)
        ClearChangedFlags();
    else
        SetChangedFlags(record->HasTextDiffs());
    mergeKind = 0;
    // Undo and redo replay text without repairing the search match: it no
    // longer marks what it matched.
    markOn = false;
    RedrawWholeView();
    if (renderer)
        renderer->SetCursorMoved();
}

void CTextEditor::RepairAfterFailedReplay() {
    // The text is partly replayed: keep it as it is, trust no record of the
    // history any more and bring the engine's state back within the text.
    undo->Clear();
    savedUndoPosition = -1;
    mergeKind = 0;
    selState = 0;
    selNonEmpty = false;
    markOn = false;
    if (cursorY > LineCount())
        cursorY = LineCount();
    cursorIP = CellToIP(cursorX, cursorY, false);
    onChar = cursorIP != -1;
    otherWidest = -1;
    FindWidest(&widestLine, &widestWidth);
    if (viewY > std::max(LineCount() - 1, 0))
        viewY = std::max(LineCount() - 1, 0);
    SetChangedFlags(true);
    RedrawWholeView();
}

} // namespace Inkwell
