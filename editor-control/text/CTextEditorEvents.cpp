// CTextEditor: the text events. Every change of the text, whoever makes it,
// arrives here: TextChangeStart copies the range that is about to go and
// opens a frame; TextChanged closes the frame, records the change for undo
// and repairs view, cursor, selection and the widest line.
#include "editor-control/text/CTextEditor.h"

#include "editor-control/text/CUndoManager.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "framework/Exception.h"

#include <algorithm>

namespace Inkwell {

void CTextEditor::RecordValue(int index, int value) {
    if (operationOpen && !replaying)
        undo->SetNewValue(index, value);
}

void CTextEditor::CaptureValues(int values[]) const {
    values[0] = viewX;
    values[1] = viewY;
    values[2] = cursorX;
    values[3] = cursorY;
    values[4] = selState;
    values[5] = anchorIP;
    values[6] = anchorLine;
    values[7] = endIP;
    values[8] = endLine;
    values[9] = widestWidth;
    values[10] = widestLine;
}

void CTextEditor::CloseChangeFrame() {
    if (changeFrameOpen) {
        changeFrameOpen = false;
        if (renderer)
            renderer->DrawFrameEnd();
    }
}

void CTextEditor::TextChangeStart(CTextLocation start, CTextLocation end) {
    if (replaying)
        return;
    if (!operationOpen)
        throw fw::Exception("CTextEditor::TextChangeStart() - Invalid state");
    // A change that failed between its two notifications left its frame open.
    CloseChangeFrame();
    SetChangedFlags(true);
    linesBeforeChange = LineCount();
    removedText = text->CopyRange(start, end, &removedLength);
    cursorSnappedInTab = false;
    if (!onChar && cursorY >= start.y && cursorY <= end.y) {
        // A cursor inside a tab moves with the text as if after the tab (the
        // tab's index is known only before the change).
        cursorIP = CellToIP(cursorX, cursorY, true) + 1;
        onChar = true;
        cursorSnappedInTab = true;
    }
    if (IsSelectionNonEmpty()) {
        CTextLocation a(anchorIP, anchorLine), e(endIP, endLine);
        if ((start <= a && a <= end) || (start <= e && e <= end))
            SelectionClear();
    }
    if (renderer) {
        renderer->DrawFrameStart();
        changeFrameOpen = true;
        RedrawRange(start.x, start.y, end.x, end.y, IsSelectionNonEmpty());
        RedrawLineRest(end.x, end.y);
    }
    // A change that reaches into the search match ends it: the marked text
    // is no longer the text that matched.
    if (markOn) {
        CTextLocation markStart(markStartIP, markLine), markEnd(markEndIP, markLine);
        if (start < markEnd && markStart < end) {
            RedrawMark();
            markOn = false;
        }
    }
}

void CTextEditor::TextChanged(CTextLocation start, CTextLocation oldEnd, CTextLocation newEnd) {
    // 0. The text now between start and newEnd, for the undo record and for
    // the cells of a line the change stayed within; the cached cells follow
    // every change, a replayed one too, before anything converts again.
    tlib::TString inserted;
    bool haveInserted = !replaying || cells.NeedsInserted(text, start, oldEnd, newEnd);
    if (haveInserted) {
        if (!knownInserted.IsEmpty() && start == knownStart && newEnd == knownEnd)
            inserted = knownInserted;
        else
            inserted = text->CopyRange(start, newEnd, nullptr);
    }
    cells.Changed(text, start, oldEnd, newEnd, haveInserted ? &inserted : nullptr);
    if (replaying)
        return;

    // 1. Redraws, and the lines below the change move as one block.
    if (renderer && changeFrameOpen) {
        try {
            RedrawRange(start.x, start.y, newEnd.x, newEnd.y, false);
            RedrawLineRest(newEnd.x, newEnd.y);
            MoveLines(oldEnd.y + 1, newEnd.y + 1);
        } catch (...) {
            CloseChangeFrame();
            throw;
        }
        CloseChangeFrame();
    }

    // 2. Undo.
    undo->AddTextDiff(start, oldEnd, removedText, newEnd, inserted);
    removedText = tlib::TString();

    int lineDelta = newEnd.y - oldEnd.y;
    int lines = LineCount();

    // 3. View: a change above it keeps the visible text in place.
    int vy = viewY;
    if (start.y < vy) {
        if (oldEnd.y < vy)
            vy = std::max(vy + lineDelta, 0);
        else if (newEnd.y < vy)
            vy = std::max(std::min(start.y, lines - 1), 0);
    }
    if (vy == start.y && start.x == 0 && oldEnd.y == linesBeforeChange && start == newEnd) {
        // Everything from the top visible line to the end was removed.
        if (lines != start.y)
            throw fw::Exception("Invalid location");
        vy = std::max(lines - 1, 0);
    }
    if (vy != viewY)
        SetViewPosition(viewX, vy);

    // 4. Cursor.
    bool after = cursorY > start.y || (cursorY == start.y && IsCursorAfter(start.x));
    if (after) {
        if (cursorY == oldEnd.y && !onChar)
            throw fw::Exception("Invalid cursor location");
        if (cursorY > oldEnd.y) {
            cursorY += lineDelta;
            RecordValue(3, cursorY);
            if (cursorSnappedInTab)
                UpdateCursorIP();
            else if (control)
                control->NotifyCursorMove(cursorY, GetCursorIP(), cursorX);
        } else if (cursorY == oldEnd.y && cursorIP >= oldEnd.x) {
            int ip = cursorIP + newEnd.x - oldEnd.x;
            // The cell may stay the same while the insert point changed.
            int cell = IPToCell(ip, newEnd.y);
            if (cell == cursorX && newEnd.y == cursorY)
                UpdateCursorIP();
            else
                SetCursor(cell, newEnd.y);
        } else {
            bool pastNewEnd =
                cursorY > newEnd.y || (cursorY == newEnd.y && IsCursorAfter(newEnd.x));
            if (pastNewEnd) {
                int cell = IPToCell(start.x, start.y);
                if (cell == cursorX && start.y == cursorY)
                    UpdateCursorIP();
                else
                    SetCursor(cell, start.y);
            } else {
                UpdateCursorIP();
            }
        }
        if (renderer)
            renderer->SetCursorMoved();
    } else if (cursorSnappedInTab) {
        // Not moved after all: back inside its tab.
        UpdateCursorIP();
    }
    cursorSnappedInTab = false;

    // 5. Selection ends after the change move with the text; an end inside
    // the replaced range goes to its start.
    if (selState != 0) {
        auto repair = [&](int& ip, int& line, int ipIndex, int lineIndex) {
            CTextLocation l(ip, line);
            if (l.y == oldEnd.y && l.x >= oldEnd.x) {
                l.x += newEnd.x - oldEnd.x;
                l.y = newEnd.y;
            } else if (l.y > oldEnd.y) {
                l.y += lineDelta;
            } else if (start < l && l < oldEnd) {
                l = start;
            } else {
                return;
            }
            if (l.y == LineCount())
                l.x = 0;
            ip = l.x;
            line = l.y;
            RecordValue(ipIndex, ip);
            RecordValue(lineIndex, line);
        };
        repair(anchorIP, anchorLine, 5, 6);
        if (selState == 2) {
            repair(endIP, endLine, 7, 8);
            selNonEmpty = endIP != anchorIP || endLine != anchorLine;
        }
    }

    // 6. A search match after the change moves with its text, as the
    // frame above moves it on the screen.
    if (markOn && (oldEnd.y < markLine || (oldEnd.y == markLine && oldEnd.x <= markStartIP))) {
        if (oldEnd.y < markLine) {
            markLine += lineDelta;
        } else {
            markLine = newEnd.y;
            markStartIP += newEnd.x - oldEnd.x;
            markEndIP += newEnd.x - oldEnd.x;
            markStartCell = IPToCell(markStartIP, markLine);
            markEndCell = IPToCell(markEndIP, markLine);
        }
    }

    // 7. Widest line.
    UpdateMaxCellWidth(start.y, oldEnd.y, newEnd.y);
}

void CTextEditor::FindWidest(int* line, int* width) const {
    *line = -1;
    *width = minWidth;
    if (LineCount() > 0)
        GetMaxCellWidth(0, LineCount() - 1, line, width, minWidth);
}

int CTextEditor::OtherWidest() {
    if (otherWidest < 0) {
        int line = -1, width = minWidth;
        if (widestLine > 0)
            GetMaxCellWidth(0, widestLine - 1, &line, &width, width);
        if (widestLine + 1 < LineCount())
            GetMaxCellWidth(widestLine + 1, LineCount() - 1, &line, &width, width);
        otherWidest = width;
    }
    return otherWidest;
}

void CTextEditor::UpdateMaxCellWidth(int first, int oldLast, int newLast) {
    int lines = LineCount();
    int line = widestLine, width = widestWidth;
    if (widestLine >= first && widestLine <= oldLast) {
        bool confined = first == oldLast && oldLast == newLast && first < lines;
        int w = confined ? IPToCell(LineLength(first), first) : -1;
        if (confined && w >= widestWidth) {
            // The widest line only grew: every line before it is narrower.
            width = w;
        } else if (confined && w > OtherWidest()) {
            // It shrank, but every other line is narrower still.
            width = w;
        } else {
            otherWidest = -1;
            FindWidest(&line, &width);
        }
    } else {
        if (widestLine > oldLast)
            line = widestLine + newLast - oldLast;
        int last = std::min(newLast, lines - 1);
        if (first <= last) {
            int l = -1, w = width;
            GetMaxCellWidth(first, last, &l, &w, width);
            if (l != -1) {
                line = l;
                width = w;
                otherWidest = -1;
            } else if (otherWidest >= 0) {
                // The changed lines stay narrower than the widest; the bound
                // on the other lines takes them in.
                GetMaxCellWidth(first, last, &l, &otherWidest, otherWidest);
            }
        }
    }
    if (line != widestLine || width != widestWidth) {
        widestLine = line;
        widestWidth = width;
        RecordValue(9, widestWidth);
        RecordValue(10, widestLine);
    }
}

} // namespace Inkwell
