// CTextEditor: the editing engine between the text buffer (CText) and the
// editor control's windows. It owns the cursor, the selection, the view, the
// search-match mark and the undo history; it converts between insert points
// and display cells; and, as the text's event handler, it repairs cursor,
// selection and view after every change, reports what to redraw to the frame
// renderer and records the change for undo.
//
// Cells. Every character takes one cell except a tab, which advances to the
// next multiple of 4. Cells beyond a line's end (virtual space) and on the
// end line are valid; there the insert point grows by one per cell. The
// conversions find a line's tabs in a small cache (CCellCache) that follows
// every change of the text, so that a keystroke in a long line does not walk
// the line.
//
// Operations. Every change of the text runs inside one operation
// (BeginOperation .. EndOperation); an operation continues the previous undo
// record or starts a new one, which is created when its first change is
// recorded. The commands open their own operation through a scope guard, so
// that an exception leaves no operation, frame or replay flag open and the
// engine accepts the next edit.
//
// Sources: CTextEditor.cpp (state, cells, cursor, selection, redraws),
// CTextEditorEvents.cpp (text events, widest line), CTextEditorUndo.cpp
// (operations, undo and redo), CTextEditorEdit.cpp (editing commands),
// CTextEditorMove.cpp (cursor and selection commands).
//
// User-interface thread only.
#pragma once

#include "base/TString.h"
#include "editor-control/text/CCellCache.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextLocation.h"
#include "editor-control/text/ITextEventHandler.h"
#include "editor-control/view/frames/IInkEdit.h"

#include <cstdint>

namespace Inkwell {

class CTextRenderer;
class CUndoDiff;
class CUndoManager;
class IClipboard;

class CTextEditor : public ITextEventHandler {
public:
    CTextEditor();
    ~CTextEditor();
    CTextEditor(const CTextEditor&) = delete;
    CTextEditor& operator=(const CTextEditor&) = delete;

    // --- Life cycle --------------------------------------------------------
    void Initialise(IInkEdit* control, CTextRenderer* renderer, bool changed);
    // Installs a text and starts a new document state (undo history, cursor,
    // view, selection, blocked flag). Announces the empty undo state.
    void SetText(CText* text, bool changed);
    CText* GetText() const { return text; }
    // The clipboard used by the clipboard commands (default: Windows').
    void SetClipboard(IClipboard* clipboard);

    // --- View and flags ----------------------------------------------------
    void SetWindowSize(int widthPx, int heightPx);
    // The most spaces a location past its line's end may stand for.
    static constexpr int MaxPadding = 0x100000;
    // The largest view column: a column plus any view width stays an int.
    static constexpr int MaxViewColumn = 0x3FFFFFFF;
    // Sets the top-left cell of the view; a line past the text's end line
    // shows the end line. Negative values fail.
    void SetViewPosition(int x, int y);
    int GetViewX() const { return viewX; }
    int GetViewY() const { return viewY; }
    int GetViewWidth() const { return viewWidth; }
    int GetViewHeight() const { return viewHeight; }
    int GetWidestWidth() const { return widestWidth; }
    int GetWidestLine() const { return widestLine; }
    bool GetChanged() const { return changed; }
    bool GetTextChanged() const { return textChanged; }
    void SetChangedFlags(bool textChange);
    void ClearChangedFlags();
    void ResetChanged();
    void SetChanged();
    void SetBlocked(bool value) { blocked = value; }
    bool GetBlocked() const { return blocked; }
    bool GetOverwrite() const { return overwrite; }
    void SetOverwrite(bool value) { overwrite = value; }

    // --- Cells and metrics ---------------------------------------------------
    int GetCellWidth() const;
    int GetCellHeight() const;
    int ScaleX(int v) const;
    int ScaleY(int v) const;
    int IPToCell(int ip, int line) const;
    int CellToIP(int cell, int line, bool snap) const;
    int CellToNearestIP(int cell, int line) const;
    int GetCharStartCell(int cell, int line) const;
    int GetCharEndCell(int cell, int line = -1) const;
    void PointToLocation(int px, int py, int* cell, int* line, int mode) const;
    int GetLineIndent(int line) const;
    void GetMaxCellWidth(int first, int last, int* line, int* width, int minimum) const;

    // Code-point walking over a line's units; throw on broken surrogates.
    static int SIIterate(const wchar_t* s, int units, int& pos);
    static int SIIterateR(const wchar_t* s, int& pos);

    // --- Cursor ----------------------------------------------------------------
    void SetCursor(int cell, int line);
    void UpdateCursorIP();
    int GetCursorX() const { return cursorX; }
    int GetCursorY() const { return cursorY; }
    int GetCursorIP() const { return onChar ? cursorIP : -1; }
    int GetCursorIndex() const;
    void MoveCursor(int cell, int line, bool select);
    void MoveCursorToIP(int ip, int line, bool select);
    bool IsCursorBefore(int ip) const;
    bool IsCursorAfter(int ip) const;
    void SnapCursorLeft(bool select);
    void SnapCursorRight(bool select);
    void ScrollToCursor();
    // ScrollToCursor, except that a cursor beyond its line's end brings the
    // end of the line's text into view (at the right, leaving a margin)
    // rather than the blank cells around the cursor: after a program edit
    // has shortened the line under a cursor that stood far to the right.
    void ScrollToCursorText();

    // --- Selection ---------------------------------------------------------------
    void SelectionStart(int ip, int line);
    void SelectionEnd(int ip, int line);
    void SelectionClear();
    int GetSelState() const { return selState; }
    bool IsSelectionNonEmpty() const { return selState == 2 && selNonEmpty; }
    CTextLocation GetSelStartLocation() const;
    CTextLocation GetSelEndLocation() const;
    CTextLocation GetSelFirstLocation() const;
    CTextLocation GetSelLastLocation() const;
    int GetSelFirstIP() const;
    int GetSelLastIP() const;
    int GetSelFirstY() const;
    int GetSelLastY() const;
    int GetSelFirstX() const;
    int GetSelLastX() const;
    bool IsLineSelection() const;

    // --- Search mark and go-to-line ------------------------------------------------
    void SetSearchMatch(int index, int length);
    void ClearSearchMatch();
    bool IsMarkOn() const { return markOn; }
    int GetMarkLine() const { return markLine; }
    int GetMarkStartCell() const { return markStartCell; }
    int GetMarkEndCell() const { return markEndCell; }
    int GetMarkStartIP() const { return markStartIP; }
    int GetMarkEndIP() const { return markEndIP; }
    void GotoLine(int line);

    // --- Redraw helpers --------------------------------------------------------------
    void RedrawRange(int ip1, int line1, int ip2, int line2, bool toRightEdge);
    void MoveLines(int from, int to);

    // --- Text events (ITextEventHandler) -------------------------------------------------
    void TextChangeStart(CTextLocation start, CTextLocation end) override;
    void TextChanged(CTextLocation start, CTextLocation oldEnd, CTextLocation newEnd) override;

    // --- Operations, undo and redo ----------------------------------------------------------
    void BeginOperation(char kind);
    void EndOperation();
    bool IsOperationOpen() const { return operationOpen; }
    void Undo();
    void Redo();
    bool GetCanUndo() const;
    bool GetCanRedo() const;
    void ClearUndoBuffers();
    CUndoManager* GetUndoManager() const { return undo; }

    // --- Editing commands ------------------------------------------------------------------
    // Types c count times as one edit (a key's repeat count).
    void TypeChar(int c, int count = 1);
    void NewLine();
    void BreakLine();
    void OpenLine(bool noIndent);
    void IsolateSelection(bool noIndent);
    void DeleteChar(bool ctrl);
    void Backspace(bool ctrl);
    void DeleteLines();
    void JoinPrevLine(bool noIndent);
    void IndentLine();
    void UnindentLine();
    void IndentSelection();
    void UnindentSelection();
    void RemoveSelectedText();
    void Cut();
    // Puts the selection on the clipboard; false when there is none or the
    // copy failed (the user has been told).
    bool CopySelection();
    void Paste(bool select);
    void Write(const tlib::TString& text, bool select);

    // Programmatic edits; the caller has an operation open.
    void Insert(CTextLocation loc, const tlib::TString& text);
    void Insert(int index, const tlib::TString& text);
    void Remove(CTextLocation a, CTextLocation b);
    void Remove(int start, int end);
    void RemoveLength(CTextLocation loc, int n);
    void RemoveLength(int index, int n);
    void Replace(int start, int end, const tlib::TString& text);
    void ReplaceLength(CTextLocation loc, int n, const tlib::TString& text);
    void ReplaceLength(int index, int n, const tlib::TString& text);
    void Replace(CTextLocation a, CTextLocation b, const tlib::TString& text);

    // --- Cursor and selection commands ---------------------------------------------------------
    void CursorMove(int dir, bool select);
    void CursorMoveWord(int dir, bool select);
    void CursorHome(bool select);
    void CursorTextStart(bool select);
    void CursorEnd(bool select);
    void CursorTextEnd(bool select);
    void CursorPageUp(bool select);
    void CursorPageDown(bool select);
    void CursorViewTop(bool select);
    void CursorViewBottom(bool select);
    void ScrollLine(int dir, bool withCursor);
    void CursorPrevBracket(bool select);
    void CursorNextBracket(bool select);
    void SelectWord();
    void SelectLine();
    void SelectAll();

    static int MatchingBracket(int c);
    static bool IsBracket(int c);
    static bool IsOpenBracket(int c);
    static bool IsCloseBracket(int c);
    static bool IsWordChar(int c);

private:
    class COperationScope;
    class CReplayScope;
    class CFrameScope;
    class CLineWalk;

    // Scrolls so that cell of the cursor's line and the line itself are in
    // view; a cell left of the view comes in at the right edge when atRight
    // is set, at the left otherwise.
    void ScrollToShow(int cell, bool atRight);

    // Helpers of the sources named above.
    int LineCount() const { return text->GetLineCount(); }
    int LineLength(int line) const {
        return line >= LineCount() ? 0 : text->GetLineTextLength(line);
    }
    // The cells of line (before the end line) from the cache; null when a
    // test has turned the cache off.
    CLineCells* LineCells(int line) const;
    // The character of line (before the end line) that covers cell, from the
    // cache or walked from the line's start; beyond the text, the one-cell
    // character an insert point there would have.
    CLineCells::SChar CharAtCell(int cell, int line) const;
    void RecordValue(int index, int value);
    void CaptureValues(int values[]) const;
    void UpdateMaxCellWidth(int first, int oldLast, int newLast);
    // The widest line of the whole text (-1 when none is wider than
    // minWidth) and its width, scanned afresh.
    void FindWidest(int* line, int* width) const;
    int OtherWidest();
    void CloseChangeFrame();
    void RedrawWholeView();
    void RedrawLineRest(int ip, int line);
    void RedrawMark();
    void ApplyRecord(CUndoDiff* record, bool forward);
    void ReplayReplace(CTextLocation start, CTextLocation end, const tlib::TString& text);
    void RepairAfterFailedReplay();
    INKEditMode EditMode() const;
    bool IsModifyBlock() const;
    void DeleteSelection();
    // Where typed or written text goes: the selection's text is removed and
    // the cursor stays where it began, else a cursor inside a tab moves
    // after it.
    void TakeInsertPoint();
    void RemoveCharAtCursor();
    void RequireCursorOnChar() const;
    bool GetClipboardText(tlib::TString& result);
    int CharAtOrSpace(int ip, int line) const;
    // nonEmpty: the block's lines that are not empty, when known (else -1).
    void ReplaceBlockLines(int first, int count, bool indent, int nonEmpty);
    // The whole lines a non-empty selection covers; false when there are none.
    bool SelectedLines(int* first, int* last) const;
    // Indents (or unindents) lines first..last as one operation and selects them.
    void IndentLines(int first, int last, bool indent, int nonEmpty);

    IInkEdit* control;
    CTextRenderer* renderer;
    CText* text;
    CText* ownText; // the empty text used before a text is installed
    IClipboard* clipboard;

    int savedUndoPosition;
    bool changed;
    bool textChanged;
    int linesBeforeChange;
    bool blocked;

    int viewX, viewY;
    int viewWidth, viewHeight;
    int minWidth;
    int widestWidth, widestLine;
    // No line but the widest is wider than this (nor than minWidth); -1 when
    // not known. Lets the widest line shrink without a scan of every line.
    int otherWidest;
    bool overwrite;

    int cursorX, cursorY;
    int cursorIP;
    bool onChar;

    uint8_t selState;
    bool selNonEmpty;
    int anchorIP, anchorLine, endIP, endLine;

    bool markOn;
    int markLine, markStartCell, markEndCell, markStartIP, markEndIP;

    // The cells of the lines converted on, kept across changes.
    mutable CCellCache cells;

    CUndoManager* undo;
    bool replaying;
    tlib::TString removedText;
    int removedLength;
    // The text a change is known to leave between knownStart and knownEnd
    // (set by an engine edit that built it): the undo record shares it
    // instead of copying the range back out of the text.
    tlib::TString knownInserted;
    CTextLocation knownStart, knownEnd;
    int lastOpCursorX, lastOpCursorY;
    bool operationOpen;
    uint8_t mergeKind;

    // Soundness state of our own.
    bool changeFrameOpen;     // a frame opened by TextChangeStart awaits TextChanged
    bool cursorSnappedInTab;  // TextChangeStart moved a tab cursor's insert point
    bool resetChangedPending; // ResetChanged came while an operation was open
};

} // namespace Inkwell
