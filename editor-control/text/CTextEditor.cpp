// CTextEditor: life cycle, view and flags, cell conversions, cursor,
// selection, search mark and the redraw helpers.
#include "editor-control/text/CTextEditor.h"

#include "base/Utf16.h"

#include "editor-control/text/CCellCache.h"
#include "editor-control/text/CCellMetrics.h"
#include "editor-control/text/CUndoManager.h"
#include "editor-control/text/CTextEditorScopes.h"
#include "editor-control/text/TextScan.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "framework/Exception.h"

#include <algorithm>
#include <cstdint>

namespace Inkwell {

namespace {

using TextScan::IsHigh;
using TextScan::IsLow;

// Cells that character c takes when it starts at cell.
inline int CellsOf(int c, int cell) {
    // A tab (9) takes the cells up to the next multiple of four and anything else takes one, so a
    // unit never yields more than four cells. For example, a tab starting at cell 5 takes 4 - 5 %
    // 4 = 3 cells and ends at cell 8; one starting at cell 4 takes all four.
    return c == 9 ? 4 - cell % 4 : 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Life cycle

CTextEditor::CTextEditor()
    : control(nullptr), renderer(nullptr), text(nullptr), ownText(nullptr), clipboard(nullptr),
      savedUndoPosition(0), changed(false), textChanged(false), linesBeforeChange(0),
      blocked(false), viewX(0), viewY(0), viewWidth(0), viewHeight(0), minWidth(512),
      widestWidth(512), widestLine(-1), otherWidest(-1), overwrite(false), cursorX(0), cursorY(0),
      cursorIP(0), onChar(true), selState(0), selNonEmpty(false), anchorIP(0), anchorLine(0),
      endIP(0), endLine(0), markOn(false), markLine(0), markStartCell(0), markEndCell(0),
      markStartIP(0), markEndIP(0), undo(nullptr), replaying(false), removedLength(0),
      lastOpCursorX(0), lastOpCursorY(0), operationOpen(false), mergeKind(0),
      changeFrameOpen(false), cursorSnappedInTab(false), resetChangedPending(false) {
    // Every member is initialised before this call, so SetText deletes a null undo manager and
    // builds an empty text owned by this editor, with this editor as its handler.
    SetText(nullptr, false);
}

CTextEditor::~CTextEditor() {
    // Only ownText belongs to the editor; a text taken from the control in SetText is never
    // deleted here.
    delete undo;
    // CText is never destroyed through a base pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    delete ownText;
#pragma GCC diagnostic pop
}

void CTextEditor::Initialise(IInkEdit* c, CTextRenderer* r, bool changedFlag) {
    control = c;
    renderer = r;
    // Without a control, or when the control gives no text, SetText falls back to the editor's own
    // text.
    SetText(control ? control->GetText() : nullptr, changedFlag);
}

void CTextEditor::SetClipboard(IClipboard* c) {
    clipboard = c;
}

// An owned text, once made, is kept and reused by later calls with null. The new undo manager is
// allocated before any member changes, so a failed allocation leaves the editor as it was.
void CTextEditor::SetText(CText* newText, bool changedFlag) {
    if (!newText) {
        if (!ownText)
            ownText = new CText(this);
        newText = ownText;
    }
    CUndoManager* newUndo = new CUndoManager(control, &savedUndoPosition);
    text = newText;
    changed = textChanged = changedFlag;
    // -1 is the same mark SetChanged uses: no position of the new history is taken as the saved
    // one.
    savedUndoPosition = changedFlag ? -1 : 0;
    blocked = false;
    delete undo;
    undo = newUndo;
    replaying = false;
    lastOpCursorX = lastOpCursorY = 0;
    operationOpen = false;
    mergeKind = 0;
    changeFrameOpen = false;
    cursorSnappedInTab = false;
    resetChangedPending = false;
    // Cached cells, view, widest line, cursor, selection and search mark all belong to the old
    // text and are rebuilt or reset for the new one.
    cells.Clear();
    viewX = viewY = 0;
    otherWidest = -1;
    FindWidest(&widestLine, &widestWidth);
    overwrite = false;
    cursorX = cursorY = 0;
    cursorIP = 0;
    onChar = true;
    selState = 0;
    selNonEmpty = false;
    anchorIP = anchorLine = endIP = endLine = 0;
    markOn = false;
    // A new history starts: whoever shows the undo state must know.
    if (control)
        control->NotifyUndoStateChange(false, false);
}

// ---------------------------------------------------------------------------
// View and flags

void CTextEditor::SetWindowSize(int widthPx, int heightPx) {
    // The view size is kept in whole cells, rounded down, and negative pixel sizes count as zero.
    // For example, 1000 px at 8 px per cell gives 125 columns.
    viewWidth = std::max(widthPx, 0) / GetCellWidth();
    viewHeight = std::max(heightPx, 0) / GetCellHeight();
    SetChangedFlags(false);
}

void CTextEditor::SetViewPosition(int x, int y) {
    // The check comes before anything is recorded or changed, so a rejected position leaves the
    // view as it was.
    if (x < 0 || y < 0)
        throw fw::Exception("Invalid view position");
    // The top line is in the text (at most its empty end line), and the
    // view's arithmetic (a column or line plus the view's size) never
    // overflows.
    y = std::min(y, LineCount());
    x = std::min(x, MaxViewColumn);
    // The values are recorded before they are stored.
    RecordValue(0, x);
    RecordValue(1, y);
    viewX = x;
    viewY = y;
    SetChangedFlags(false);
}

// A view, cursor or selection change passes false and sets only changed; textChanged, once set,
// stays set until ClearChangedFlags. The control is told only when one of the two flags actually
// flips, so repeated calls stay silent.
void CTextEditor::SetChangedFlags(bool textChange) {
    bool oldChanged = changed, oldText = textChanged;
    changed = true;
    textChanged = textChanged || textChange;
    if ((oldChanged != changed || oldText != textChanged) && control)
        control->NotifyChangedChange();
}

void CTextEditor::ClearChangedFlags() {
    // The control is told only if at least one flag was set before.
    bool flipped = changed || textChanged;
    changed = textChanged = false;
    if (flipped && control)
        control->NotifyChangedChange();
}

void CTextEditor::ResetChanged() {
    // While an operation is open, the reset is only marked pending. Taking the undo position now
    // would point into a record that is still growing.
    if (operationOpen) {
        // The record of the open operation is still being built: the saved
        // position is taken when it is complete.
        resetChangedPending = true;
        return;
    }
    // The current undo position becomes the saved one, and the merge state is cleared along with
    // the flags.
    savedUndoPosition = undo->GetPosition();
    mergeKind = 0;
    ClearChangedFlags();
}

void CTextEditor::SetChanged() {
    // A reset still pending for an open operation is dropped; otherwise it would clear the changed
    // state once the operation completes.
    resetChangedPending = false;
    savedUndoPosition = -1;
    mergeKind = 0;
    SetChangedFlags(true);
}

// ---------------------------------------------------------------------------
// Cells and metrics

int CTextEditor::GetCellWidth() const {
    // Cell size and scaling come from CCellMetrics; the control passed may be null.
    return CCellMetrics::GetCellWidth(control);
}
int CTextEditor::GetCellHeight() const {
    return CCellMetrics::GetCellHeight(control);
}
int CTextEditor::ScaleX(int v) const {
    return CCellMetrics::ScaleX(v);
}
int CTextEditor::ScaleY(int v) const {
    return CCellMetrics::ScaleY(v);
}

int CTextEditor::SIIterate(const wchar_t* s, int units, int& pos) {
    // Reads the code point at pos and advances pos past its units; a negative result from
    // StepForward is turned into an exception.
    const int32_t c = tlib::StepForward(s, units, pos);
    if (c < 0)
        throw fw::Exception("CTextEditor::SIIterate() - Invalid data");
    return c;
}

int CTextEditor::SIIterateR(const wchar_t* s, int& pos) {
    // The backward counterpart: pos moves back over one code point.
    const int32_t c = tlib::StepBack(s, pos);
    if (c < 0)
        throw fw::Exception("CTextEditor::SIIterateR() - Invalid data");
    return c;
}

CLineCells* CTextEditor::LineCells(int line) const {
    // With the cache disabled, this returns null and every caller walks the line's units itself.
    if (!CCellCache::Enabled())
        return nullptr;
    return &cells.Get(text, line);
}

int CTextEditor::IPToCell(int ip, int line) const {
    // The end line holds no characters, so its cells equal its insert points.
    if (line == LineCount())
        return ip;
    if (CLineCells* c = LineCells(line))
        return c->CellOf(ip);
    const wchar_t* s = text->GetLineText(line);
    int units = text->GetLineTextSize(line);
    // The walk stops at ip or at the line's end; each insert point beyond the end is one cell of
    // virtual space. For example, on the line "\tab" ip 3 gives 4 + 1 + 1 = 6 cells, and ip 5
    // gives 6 + 2 = 8.
    int cell = 0, idx = 0, pos = 0;
    while (idx < ip && pos < units) {
        int c = SIIterate(s, units, pos);
        cell += CellsOf(c, cell);
        ++idx;
    }
    return cell + (ip - idx);
}

// The result is the character covering cell: its insert point, its first cell and its width in
// cells. A negative cell bypasses the cache.
CLineCells::SChar CTextEditor::CharAtCell(int cell, int line) const {
    if (cell >= 0) {
        if (CLineCells* c = LineCells(line))
            return c->CharAt(cell);
    }
    const wchar_t* s = text->GetLineText(line);
    int units = text->GetLineTextSize(line);
    int cp = 0, idx = 0, pos = 0;
    // The walk returns as soon as the cell falls inside a character. For "\tx" and cell 2, the tab
    // covers cells 0..3 and gives {0, 0, 4}.
    while (pos < units && cp != cell) {
        int c = SIIterate(s, units, pos);
        int w = CellsOf(c, cp);
        if (cell < cp + w)
            return CLineCells::SChar{idx, cp, w};
        cp += w;
        ++idx;
    }
    // Past the line's text, each cell is one character of virtual space. On "ab", cell 5 gives
    // insert point 2 + 3 = 5.
    return CLineCells::SChar{idx + (cell - cp), cell, 1};
}

// A cell inside a multi-cell character (not its first cell) gives -1, unless snap asks for that
// character's insert point. With a tab covering cells 0..3, cell 2 gives -1, or 0 with snap.
int CTextEditor::CellToIP(int cell, int line, bool snap) const {
    if (line == LineCount())
        return cell;
    CLineCells::SChar ch = CharAtCell(cell, line);
    return cell == ch.first || snap ? ch.ip : -1;
}

int CTextEditor::CellToNearestIP(int cell, int line) const {
    if (line == LineCount())
        return cell;
    CLineCells::SChar ch = CharAtCell(cell, line);
    if (cell == ch.first)
        return ch.ip;
    // The nearer edge wins, and a tie goes to the right edge. For a tab covering cells 0..3: cell
    // 1 gives 1 < 3, so insert point 0; cell 2 gives 2 < 2, false, so insert point 1.
    return cell - ch.first < ch.first + ch.cells - cell ? ch.ip : ch.ip + 1;
}

int CTextEditor::GetCharStartCell(int cell, int line) const {
    if (line == LineCount() || cell < 0)
        return cell;
    return CharAtCell(cell, line).first;
}

int CTextEditor::GetCharEndCell(int cell, int line) const {
    // A line of -1 means the cursor's line. A cell inside a character moves to that character's
    // end; a cell at a character's start stays. With a tab covering cells 0..3, cell 2 gives 4.
    if (line == -1)
        line = cursorY;
    if (line == LineCount() || cell <= 0)
        return cell;
    CLineCells::SChar ch = CharAtCell(cell, line);
    return cell > ch.first ? ch.first + ch.cells : cell;
}

// The row is counted from the view's top and clamped to the end line. A point left of the view
// gives viewX. With mode 1, each character's pixels are shifted right by half a cell before the
// nearer edge is picked.
void CTextEditor::PointToLocation(int px, int py, int* cell, int* line, int mode) const {
    int cw = GetCellWidth(), ch = GetCellHeight();
    int y = (py < 0 ? 0 : py / ch) + viewY;
    if (y > LineCount())
        y = LineCount();
    *line = y;
    if (px < 0) {
        *cell = viewX;
        return;
    }
    // px becomes a pixel offset from the line's cell 0.
    px += cw * viewX;
    int offset = mode == 1 ? cw / 2 : 0;
    CLineCells* lineCells = y < LineCount() ? LineCells(y) : nullptr;
    if (lineCells && lineCells->Length() > 0) {
        // The characters take the cells from 0 to the line's width, each
        // [first, first + cells) at pixels shifted by offset.
        if (px < offset) {
            *cell = 0;
            return;
        }
        CLineCells::SChar ch = lineCells->CharAt((px - offset) / cw);
        // A point past the line's last character falls through to the plain cell arithmetic at the
        // end.
        if (ch.ip < lineCells->Length()) {
            int start = ch.first * cw + offset, end = (ch.first + ch.cells) * cw + offset;
            *cell = (px - start < end - px) ? ch.first : ch.first + ch.cells;
            return;
        }
    } else if (y < LineCount() && !lineCells) {
        const wchar_t* s = text->GetLineText(y);
        int units = text->GetLineTextSize(y);
        int cp = 0, pos = 0;
        while (pos < units) {
            int c = SIIterate(s, units, pos);
            int w = CellsOf(c, cp);
            int start = cp * cw + offset, end = (cp + w) * cw + offset;
            if (px < start) {
                *cell = cp;
                return;
            }
            if (px < end) {
                *cell = (px - start < end - px) ? cp : cp + w;
                return;
            }
            cp += w;
        }
    }
    *cell = mode == 1 ? px / cw : (px + cw / 2) / cw;
}

// The result counts leading tab units, not cells; the end line has none.
int CTextEditor::GetLineIndent(int line) const {
    if (line < 0 || line > LineCount())
        throw fw::Exception("Invalid line index");
    if (line == LineCount())
        return 0;
    const wchar_t* s = text->GetLineText(line);
    int units = text->GetLineTextSize(line);
    int n = 0;
    while (n < units && s[n] == L'\t')
        ++n;
    return n;
}

// Finds the widest line in first..last, counting only lines wider than minimum. *line is -1 when
// none beats it, and on ties the earlier line is kept. last may be the end line, which is skipped.
void CTextEditor::GetMaxCellWidth(int first, int last, int* line, int* width, int minimum) const {
    if (first > last)
        throw fw::Exception("CTextEditor::GetMaxCellWidth() - Invalid arguments");
    if (first < 0)
        throw fw::Exception("CTextEditor::GetMaxCellWidth() - Invalid startY");
    if (last > LineCount())
        throw fw::Exception("CTextEditor::GetMaxCellWidth() - Invalid endY");
    int best = -1, max = minimum;
    int realLast = std::min(last, LineCount() - 1);
    for (int y = first; y <= realLast; ++y) {
        int units = text->GetLineTextSize(y);
        // A unit takes at most four cells: a line this short cannot win.
        if (4 * static_cast<int64_t>(units) <= max)
            continue;
        // A line whose cells are at hand is not walked.
        if (CLineCells* c = CCellCache::Enabled() ? cells.Find(text, y) : nullptr) {
            if (c->Width() > max) {
                max = c->Width();
                best = y;
            }
            continue;
        }
        const wchar_t* s = text->GetLineText(y);
        int cell = 0, pos = 0;
        bool beaten = true;
        while (pos < units) {
            // Even four cells for every unit left cannot win: stop here.
            if (cell + 4 * static_cast<int64_t>(units - pos) <= max) {
                beaten = false;
                break;
            }
            int c = SIIterate(s, units, pos);
            cell += CellsOf(c, cell);
        }
        // beaten is false when the walk gave up early, and then the partial cell count is not
        // used.
        if (beaten && cell > max) {
            max = cell;
            best = y;
        }
    }
    *line = best;
    *width = max;
}

// ---------------------------------------------------------------------------
// Cursor

void CTextEditor::SetCursor(int cell, int line) {
    // The cell may lie in virtual space beyond the line's end; only negative cells and lines past
    // the end line are rejected.
    if (cell < 0 || line < 0 || line > LineCount())
        throw fw::Exception("Invalid cursor position");
    int ip = CellToIP(cell, line, false);
    // Nothing is recorded or announced when the cell is unchanged, unless an edit moved the insert
    // point under it.
    if (cell == cursorX && line == cursorY) {
        // Same cell, but the text under it may have changed.
        if (ip != GetCursorIP())
            UpdateCursorIP();
        return;
    }
    RecordValue(2, cell);
    RecordValue(3, line);
    cursorX = cell;
    cursorY = line;
    cursorIP = ip;
    // A cursor inside a tab, past its first cell, has cursorIP -1 and onChar false.
    onChar = ip != -1;
    if (control)
        control->NotifyCursorMove(cursorY, GetCursorIP(), cursorX);
    SetChangedFlags(false);
}

void CTextEditor::UpdateCursorIP() {
    // Recomputes the insert point for the cursor's unchanged cell after the text under it has
    // changed.
    cursorIP = CellToIP(cursorX, cursorY, false);
    onChar = cursorIP != -1;
    if (control)
        control->NotifyCursorMove(cursorY, GetCursorIP(), cursorX);
}

int CTextEditor::GetCursorIndex() const {
    // A cursor inside a tab counts as at the tab, and one in virtual space counts as at the line's
    // end. For a 3-character line and insert point 7, the index of insert point 3 is returned.
    int ip = onChar ? cursorIP : CellToIP(cursorX, cursorY, true);
    return text->GetIndex(std::min(ip, LineLength(cursorY)), cursorY);
}

void CTextEditor::MoveCursor(int cell, int line, bool select) {
    // -1 keeps the cursor's column or line.
    if (cell == -1)
        cell = cursorX;
    if (line == -1)
        line = cursorY;
    if (cell < 0 || line < 0 || line > LineCount())
        throw fw::Exception("Invalid cursor position");
    if (!select)
        SelectionClear();
    else if (selState == 0)
        SelectionStart(CellToNearestIP(cursorX, cursorY), cursorY);
    SetCursor(cell, line);
    if (select)
        SelectionEnd(onChar ? cursorIP : CellToNearestIP(cursorX, cursorY), cursorY);
    if (renderer)
        renderer->SetCursorMoved();
    ScrollToCursor();
}

void CTextEditor::MoveCursorToIP(int ip, int line, bool select) {
    if (line == -1)
        line = cursorY;
    // The insert point may lie up to MaxPadding characters beyond the line's end.
    if (ip < 0 || line < 0 || line > LineCount() ||
        ip - static_cast<int64_t>(LineLength(line)) > MaxPadding)
        throw fw::Exception("Invalid cursor position");
    MoveCursor(IPToCell(ip, line), line, select);
}

// Inside a tab (onChar false), the cursor counts as past the tab's start: it is before ip only if
// the tab's insert point is below ip, or if ip is at or past the line's end.
bool CTextEditor::IsCursorBefore(int ip) const {
    if (onChar)
        return cursorIP < ip;
    if (LineLength(cursorY) <= ip)
        return true;
    return CellToIP(cursorX, cursorY, true) < ip;
}

// The mirror of IsCursorBefore: inside the tab at t, the cursor is after every ip up to t.
bool CTextEditor::IsCursorAfter(int ip) const {
    if (onChar)
        return cursorIP > ip;
    if (LineLength(cursorY) <= ip)
        return false;
    return CellToIP(cursorX, cursorY, true) >= ip;
}

// Moves a cursor that sits inside a tab to the tab's first cell. A new selection is anchored after
// the tab, so the tab crossed ends up selected.
void CTextEditor::SnapCursorLeft(bool select) {
    if (onChar)
        return;
    int tab = CellToIP(cursorX, cursorY, true);
    if (select && selState == 0)
        SelectionStart(tab + 1, cursorY);
    MoveCursor(GetCharStartCell(cursorX, cursorY), cursorY, select);
}

// Moves a cursor that sits inside a tab to the cell after it. A new selection is anchored before
// the tab.
void CTextEditor::SnapCursorRight(bool select) {
    if (onChar)
        return;
    int tab = CellToIP(cursorX, cursorY, true);
    if (select && selState == 0)
        SelectionStart(tab, cursorY);
    MoveCursor(GetCharEndCell(cursorX, cursorY), cursorY, select);
}

void CTextEditor::ScrollToCursor() {
    ScrollToShow(cursorX, false);
}

void CTextEditor::ScrollToCursorText() {
    // A cursor in virtual space past the line's end scrolls to show the line's end at the right
    // side, rather than the cursor's own cell.
    const int lineEnd = IPToCell(LineLength(cursorY), cursorY);
    if (cursorX > lineEnd)
        ScrollToShow(lineEnd, true);
    else
        ScrollToCursor();
}

// Scrolls only when the cell or the cursor's line is outside the view, leaving a margin of at most
// a fifth of the view. With atRight, a cell left of the view scrolls to column 0 if it fits in the
// first view width, else it is placed near the right edge.
void CTextEditor::ScrollToShow(int cell, bool atRight) {
    int marginX = std::min(viewWidth * 20 / 100, GetCellHeight());
    int marginY = std::min(viewHeight * 20 / 100, GetCellWidth());
    int x = viewX, y = viewY;
    if (cell < viewX)
        x = !atRight            ? std::max(cell - marginX, 0)
            : cell <= viewWidth ? 0
                                : cell - viewWidth + marginX;
    else if (cell > viewX + viewWidth)
        x = cell - viewWidth + marginX;
    if (cursorY < viewY)
        y = std::max(cursorY - marginY, 0);
    else if (cursorY >= viewY + viewHeight)
        y = std::min(cursorY - viewHeight + marginY + 1, LineCount() - 1);
    // An empty text or a view smaller than one cell would give a negative
    // position.
    x = std::max(x, 0);
    y = std::max(y, 0);
    // SetViewPosition is called only for a real move, so an unchanged view records and announces
    // nothing.
    if (x != viewX || y != viewY)
        SetViewPosition(x, y);
}

// ---------------------------------------------------------------------------
// Selection

void CTextEditor::SelectionStart(int ip, int line) {
    // Starting again drops any previous selection, with its redraw.
    if (selState != 0)
        SelectionClear();
    // The end line holds nothing, so any position on it is insert point 0.
    if (line == LineCount())
        ip = 0;
    RecordValue(4, 1);
    RecordValue(5, ip);
    RecordValue(6, line);
    selState = 1;
    anchorIP = ip;
    anchorLine = line;
    // A started selection stays empty until SelectionEnd gives it an end.
    selNonEmpty = false;
    SetChangedFlags(false);
}

void CTextEditor::SelectionEnd(int ip, int line) {
    if (selState == 0)
        throw fw::Exception("CTextEdit::SelectionEnd() - Selection not started");
    if (line == LineCount())
        ip = 0;
    // Only the part between the previous end (or the anchor, while the selection was empty) and
    // the new end is redrawn, all in one renderer frame.
    int fromIP = anchorIP, fromLine = anchorLine;
    if (selState == 2 && selNonEmpty) {
        fromIP = endIP;
        fromLine = endLine;
    }
    if (renderer) {
        CFrameScope frame(renderer);
        RedrawRange(fromIP, fromLine, ip, line, true);
    }
    RecordValue(4, 2);
    RecordValue(7, ip);
    RecordValue(8, line);
    selState = 2;
    endIP = ip;
    endLine = line;
    // An end equal to the anchor leaves the selection at state 2 but empty.
    selNonEmpty = endIP != anchorIP || endLine != anchorLine;
    SetChangedFlags(false);
}

void CTextEditor::SelectionClear() {
    if (selState == 0)
        return;
    RecordValue(4, 0);
    bool wasNonEmpty = selState == 2 && selNonEmpty;
    selState = 0;
    selNonEmpty = false;
    // An empty selection was never drawn, so it needs no redraw and marks nothing changed.
    if (wasNonEmpty) {
        if (renderer) {
            {
                CFrameScope frame(renderer);
                RedrawRange(anchorIP, anchorLine, endIP, endLine, true);
            }
            renderer->SetCursorMoved();
        }
        SetChangedFlags(false);
    }
}

CTextLocation CTextEditor::GetSelStartLocation() const {
    // The anchor exists once the selection is started (state 1); the end and the ordered locations
    // need state 2.
    if (selState == 0)
        throw fw::Exception("CTextEditor::GetSelStartLocation() - Selection start not available");
    return CTextLocation(anchorIP, anchorLine);
}

CTextLocation CTextEditor::GetSelEndLocation() const {
    if (selState != 2)
        throw fw::Exception("CTextEditor::GetSelEndLocation() - Selection end not available");
    return CTextLocation(endIP, endLine);
}

CTextLocation CTextEditor::GetSelFirstLocation() const {
    if (selState != 2)
        throw fw::Exception("CTextEdit::GetSelFirstLocation() - Selection not available");
    return std::min(CTextLocation(anchorIP, anchorLine), CTextLocation(endIP, endLine));
}

CTextLocation CTextEditor::GetSelLastLocation() const {
    if (selState != 2)
        throw fw::Exception("CTextEdit::GetSelLastLocation() - Selection not available");
    return std::max(CTextLocation(anchorIP, anchorLine), CTextLocation(endIP, endLine));
}

int CTextEditor::GetSelFirstIP() const {
    if (selState != 2)
        throw fw::Exception("CTextEditor::GetSelFirstIP() - Selection not available");
    return GetSelFirstLocation().x;
}

int CTextEditor::GetSelLastIP() const {
    // These accessors throw through GetSelFirstLocation or GetSelLastLocation when there is no
    // selection end.
    return GetSelLastLocation().x;
}
int CTextEditor::GetSelFirstY() const {
    return GetSelFirstLocation().y;
}
int CTextEditor::GetSelLastY() const {
    return GetSelLastLocation().y;
}

int CTextEditor::GetSelFirstX() const {
    CTextLocation l = GetSelFirstLocation();
    return IPToCell(l.x, l.y);
}

int CTextEditor::GetSelLastX() const {
    CTextLocation l = GetSelLastLocation();
    return IPToCell(l.x, l.y);
}

bool CTextEditor::IsLineSelection() const {
    // True for a selection spanning lines, or for one that covers a whole single line from insert
    // point 0 to its length.
    if (!IsSelectionNonEmpty())
        return false;
    CTextLocation first = GetSelFirstLocation(), last = GetSelLastLocation();
    if (first.y != last.y)
        return true;
    return first.x == 0 && last.x == LineLength(first.y);
}

// ---------------------------------------------------------------------------
// Search mark and go-to-line

void CTextEditor::RedrawMark() {
    // The mark covers cells on one line only.
    if (markOn && renderer)
        renderer->Redraw(markStartCell, markLine, markEndCell - markStartCell, 1);
}

void CTextEditor::SetSearchMatch(int index, int length) {
    CTextLocation start = text->LocationFromIndex(index);
    CTextLocation end = text->LocationFromIndex(index + length);
    SelectionClear();
    CFrameScope frame(renderer);
    // The old mark is redrawn before it is replaced and the new one after, within one frame, and
    // the cursor moves to the mark's start.
    RedrawMark();
    markOn = true;
    markLine = start.y;
    markStartIP = start.x;
    // A match that runs onto later lines is marked only up to the end of its first line.
    markEndIP = end.y == start.y ? end.x : LineLength(start.y);
    markStartCell = IPToCell(markStartIP, markLine);
    markEndCell = IPToCell(markEndIP, markLine);
    MoveCursor(markStartCell, markLine, false);
    RedrawMark();
}

void CTextEditor::ClearSearchMatch() {
    if (renderer) {
        CFrameScope frame(renderer);
        // The old mark's cells are redrawn while markOn is still true, so RedrawMark still draws
        // them.
        RedrawMark();
    }
    markOn = false;
}

void CTextEditor::GotoLine(int line) {
    if (line < 0 || line > LineCount())
        throw fw::Exception("Invalid cursor position");
    CFrameScope frame(renderer);
    int y = std::max(line - viewHeight / 2, 0);
    if (y != viewY)
        SetViewPosition(viewX, y);
    // The cursor goes to the view's first column, so it stays in view horizontally.
    SetCursor(viewX, line);
}

// ---------------------------------------------------------------------------
// Redraw helpers

void CTextEditor::RedrawRange(int ip1, int line1, int ip2, int line2, bool toRightEdge) {
    if (!renderer)
        return;
    int c1 = IPToCell(ip1, line1), c2 = IPToCell(ip2, line2);
    // The ends are ordered by line and then cell; after the swap only the cells and lines are
    // used.
    if (line2 < line1 || (line2 == line1 && c2 < c1)) {
        std::swap(c1, c2);
        std::swap(line1, line2);
    }
    int right = viewX + viewWidth;
    if (line1 == line2) {
        // With toRightEdge, the width runs to the view's right edge measured from cell 0; the
        // painter clips the excess.
        renderer->Redraw(c1, line1, toRightEdge ? right : c2 - c1, 1);
        return;
    }
    // The first line is redrawn from c1 to its end, the lines between in full, and the last from
    // cell 0 to c2.
    int firstWidth = toRightEdge ? right : IPToCell(LineLength(line1), line1) - c1;
    if (firstWidth > 0)
        renderer->Redraw(c1, line1, firstWidth, 1);
    if (line2 - line1 - 1 > 0) {
        // The lines between are redrawn as wide as the widest line (or the
        // view): the painter clips to the view, and measuring each of them
        // would cost a scan of the whole range.
        int w = toRightEdge ? right : std::max(widestWidth, right);
        renderer->Redraw(0, line1 + 1, w, line2 - line1 - 1);
    }
    renderer->Redraw(0, line2, c2, 1);
}

void CTextEditor::RedrawLineRest(int ip, int line) {
    if (!renderer)
        return;
    int cell = IPToCell(ip, line);
    // The redraw reaches the line's end or the view's right edge, whichever is further, so that
    // removed text beyond the view is also covered.
    int end = std::max(viewX + viewWidth, IPToCell(LineLength(line), line));
    if (end > cell)
        renderer->Redraw(cell, line, end - cell, 1);
}

void CTextEditor::RedrawWholeView() {
    if (!renderer)
        return;
    CFrameScope frame(renderer);
    // Redraws the whole view in one frame.
    renderer->Redraw(viewX, viewY, viewWidth, viewHeight);
}

// The move is reported even when it lies wholly below the view. The frame
// renderer merges the frames of a whole operation and follows content
// through the lines it moved, also below the view: a later edit may pull
// those lines up into it, and a move left out here would leave the merge
// with lines that no longer hold what it thinks they hold.
void CTextEditor::MoveLines(int from, int to) {
    if (!renderer || from == to)
        return;
    // As wide as the view too: a selected line end is drawn past the text
    // to the view's right edge and moves with its line.
    if (from < linesBeforeChange)
        renderer->Move(0, to, std::max(widestWidth, viewX + viewWidth), linesBeforeChange - from, 0,
                       from, true);
}

} // namespace Inkwell
