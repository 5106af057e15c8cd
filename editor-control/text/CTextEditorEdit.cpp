// CTextEditor: the commands that change the text, and the programmatic edits.
//
// Each keyboard command runs as one operation of the kind that decides how it
// merges into the undo history (0 never merges, 1 typed character, 2 typed
// space, 3 deleted character, 4 deleted space); the kind depends on the
// branch a command takes, so it is decided before the operation opens.
// Every removal and insertion ends in the engine's Replace, which keeps the
// text newline-terminated when a range reaches the end of the text.
#include "editor-control/text/CTextEditor.h"

#include "base/TException.h"
#include "editor-control/text/BlockIndent.h"
#include "editor-control/text/CTextEditorScopes.h"
#include "editor-control/text/ClipboardText.h"
#include "editor-control/text/IClipboard.h"
#include "editor-control/text/TextScan.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "framework/Exception.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Inkwell {

namespace {

tlib::TString Tabs(int n) {
    return tlib::TString(static_cast<int32_t>(L'\t'), n);
}

tlib::TString Newline() {
    return tlib::TString(1, L"\n");
}

// Characters (code points) and newlines of a text, and the characters after
// its last newline.
struct STextShape {
    int newlines = 0;
    int chars = 0;
    int lastLineChars = 0;
};

STextShape ShapeOf(const tlib::TString& s) {
    STextShape shape;
    const wchar_t* p = s.GetData();
    for (uint32_t i = 0; i < s.length; ++i) {
        wchar_t c = p[i];
        if ((c & 0xFC00) == 0xDC00)
            continue; // the second unit of a pair
        ++shape.chars;
        ++shape.lastLineChars;
        if (c == L'\n') {
            ++shape.newlines;
            shape.lastLineChars = 0;
        }
    }
    return shape;
}

bool EndsWithNewline(const tlib::TString& s) {
    return s.length > 0 && s.GetData()[s.length - 1] == L'\n';
}

void CheckRange(int64_t value, int64_t low, int64_t high) {
    if (value < low || value > high)
        throw fw::Exception("Invalid arguments");
}

// Closes the clipboard that the control opened, on every path.
struct SClipboardCloser {
    IClipboard* c;
    ~SClipboardCloser() { c->Close(); }
};

} // namespace

// ---------------------------------------------------------------------------
// Helpers

INKEditMode CTextEditor::EditMode() const {
    return control ? control->GetEditMode() : INKEditMode_Edit;
}

bool CTextEditor::IsModifyBlock() const {
    return control && control->IsModifyBlock();
}

void CTextEditor::RequireCursorOnChar() const {
    if (!onChar)
        throw fw::Exception("Invalid cursor position");
}

int CTextEditor::CharAtOrSpace(int ip, int line) const {
    if (line >= LineCount() || ip < 0)
        return L' ';
    return text->GetCharOrSpace(ip, line);
}

void CTextEditor::DeleteSelection() {
    if (!IsSelectionNonEmpty())
        return;
    CTextLocation first = GetSelFirstLocation(), last = GetSelLastLocation();
    SelectionClear();
    Remove(first, last);
    SetCursor(IPToCell(first.x, first.y), first.y);
    ScrollToCursor();
}

void CTextEditor::TakeInsertPoint() {
    if (IsSelectionNonEmpty()) {
        DeleteSelection();
        RequireCursorOnChar();
    } else {
        SnapCursorRight(false);
    }
}

void CTextEditor::RemoveCharAtCursor() {
    RequireCursorOnChar();
    text->RemoveChar(cursorIP, cursorY);
}

// ---------------------------------------------------------------------------
// The general replacement and its forms

void CTextEditor::Replace(CTextLocation a, CTextLocation b, const tlib::TString& replacement) {
    int lines = LineCount();
    if (a.x < 0 || b.x < 0 || a.y < 0 || b.y < 0 || a.y > lines || b.y > lines)
        throw fw::Exception("Invalid arguments");
    // A location past its line's end stands for spaces up to it: no more of
    // them than a line may sensibly get (the range is copied for undo). The
    // refusal is the base library's, as when such padding could not be made.
    if (a.x - static_cast<int64_t>(LineLength(a.y)) > MaxPadding ||
        b.x - static_cast<int64_t>(LineLength(b.y)) > MaxPadding)
        throw tlib::TException(L"CTextEditor::Replace() - Location too far past the line's end");
    CTextLocation start = std::min(a, b), end = std::max(a, b);
    tlib::TString t = replacement;
    if (end.y == lines) {
        // The range reaches the end of the text: the text stays
        // newline-terminated.
        if (!t.IsEmpty() && !EndsWithNewline(t))
            t += Newline();
        if (start.y == lines) {
            if (t.IsEmpty())
                return; // only virtual space of the end line
            t = tlib::TString(static_cast<int32_t>(L' '), start.x) + t;
            start = end = CTextLocation(0, lines);
        } else if (start.x == 0 || !t.IsEmpty()) {
            // The final newline goes with the range (a text brings its own).
            end = CTextLocation(0, lines);
        } else {
            // Removing to the end from inside a line keeps the final newline.
            CTextLocation lastEnd(LineLength(lines - 1), lines - 1);
            end = (start.y == lines - 1 && start.x >= lastEnd.x) ? start : lastEnd;
        }
    }
    text->Replace(start, end, t);
}

void CTextEditor::Insert(CTextLocation loc, const tlib::TString& t) {
    Replace(loc, loc, t);
}

void CTextEditor::Insert(int index, const tlib::TString& t) {
    CheckRange(index, 0, text->GetTextLength());
    CTextLocation loc = text->LocationFromIndex(index);
    Replace(loc, loc, t);
}

void CTextEditor::Remove(CTextLocation a, CTextLocation b) {
    Replace(a, b, tlib::TString());
}

void CTextEditor::Remove(int start, int end) {
    int64_t lo = std::min(start, end), hi = std::max(start, end);
    CheckRange(lo, 0, text->GetTextLength() - 1);
    CheckRange(hi, 0, text->GetTextLength() - 1);
    Replace(text->LocationFromIndex(static_cast<int>(lo)),
            text->LocationFromIndex(static_cast<int>(hi + 1)), tlib::TString());
}

void CTextEditor::RemoveLength(CTextLocation loc, int n) {
    if (n < 0)
        throw fw::Exception("Invalid arguments");
    Replace(loc, text->LocationAdd(loc, n), tlib::TString());
}

void CTextEditor::RemoveLength(int index, int n) {
    ReplaceLength(index, n, tlib::TString());
}

void CTextEditor::Replace(int start, int end, const tlib::TString& t) {
    int length = text->GetTextLength();
    CheckRange(start, 0, length - 1);
    CheckRange(end, 0, length - 1);
    int lo = std::min(start, end), hi = std::max(start, end);
    Replace(text->LocationFromIndex(lo), text->LocationFromIndex(hi + 1), t);
}

void CTextEditor::ReplaceLength(CTextLocation loc, int n, const tlib::TString& t) {
    if (n < 0)
        throw fw::Exception("Invalid arguments");
    Replace(loc, text->LocationAdd(loc, n), t);
}

void CTextEditor::ReplaceLength(int index, int n, const tlib::TString& t) {
    int length = text->GetTextLength();
    CheckRange(index, 0, length);
    int64_t other = static_cast<int64_t>(index) + n;
    CheckRange(other, 0, length);
    if (n == 0 && t.IsEmpty())
        return;
    int lo = static_cast<int>(std::min<int64_t>(index, other));
    int hi = static_cast<int>(std::max<int64_t>(index, other));
    Replace(text->LocationFromIndex(lo), text->LocationFromIndex(hi), t);
}

// ---------------------------------------------------------------------------
// Typing

void CTextEditor::TypeChar(int c, int count) {
    if (blocked || count <= 0)
        return;
    bool selection = IsSelectionNonEmpty();
    COperationScope op(this, selection ? 0 : (c == L' ' ? 2 : 1));
    TakeInsertPoint();
    int ip = cursorIP;
    if (!(c == L' ' && ip >= LineLength(cursorY))) {
        // The first character goes the usual way (it checks the character
        // and fills a cursor past the line's end); the repeats follow in one
        // replacement, so that a large repeat count is one edit. Overwriting
        // replaces up to the line's end; spaces are never appended there.
        if (overwrite)
            text->ReplaceChar(c, ip, cursorY);
        else
            text->InsertChar(c, ip, cursorY);
        if (count > 1) {
            const int from = ip + 1;
            const int over =
                overwrite ? std::min(count - 1, std::max(0, LineLength(cursorY) - from)) : 0;
            const int copies = overwrite && c == L' ' ? over : count - 1;
            if (copies > 0)
                text->Replace(CTextLocation(from, cursorY), CTextLocation(from + over, cursorY),
                              tlib::TString(static_cast<int32_t>(c), copies));
        }
        ScrollToCursor();
    }
    MoveCursorToIP(ip + count, cursorY, false);
}

void CTextEditor::Write(const tlib::TString& t, bool select) {
    if (EditMode() != INKEditMode_Edit)
        throw fw::Exception("Invalid operation when not in edit mode");
    // A text the buffer would refuse is refused before the selection goes.
    int chars = 0;
    if (!TextScan::CountCharsChecked(t.GetData(), static_cast<int>(t.length), &chars))
        throw fw::Exception("CText::Replace() - Invalid text data");
    COperationScope op(this, 0, !IsModifyBlock() && !operationOpen);
    TakeInsertPoint();
    int ip = cursorIP, line = cursorY;
    Insert(CTextLocation(ip, line), t);
    STextShape shape = ShapeOf(t);
    int newLine = line + shape.newlines;
    int newIP = shape.newlines > 0 ? shape.lastLineChars : ip + shape.chars;
    if (select) {
        SelectionClear();
        SelectionStart(ip, line);
        MoveCursorToIP(newIP, newLine, true);
    } else {
        MoveCursorToIP(newIP, newLine, false);
    }
    ScrollToCursor();
}

// ---------------------------------------------------------------------------
// New lines

void CTextEditor::NewLine() {
    if (blocked)
        return;
    COperationScope op(this, 0);
    TakeInsertPoint();
    int y = cursorY, length = LineLength(y);
    int count = std::min(cursorIP, length);
    int tabs = 0;
    if (y < LineCount()) {
        const wchar_t* s = text->GetLineText(y);
        while (tabs < count && s[tabs] == L'\t')
            ++tabs;
    }
    if (tabs == 0 && y == LineCount() - 1 && cursorIP >= length) {
        // The end line already follows.
    } else if (tabs == count) {
        Insert(CTextLocation(0, y), Newline());
    } else {
        Insert(CTextLocation(cursorIP, y), Newline() + Tabs(tabs));
    }
    MoveCursorToIP(tabs, y + 1, false);
}

void CTextEditor::BreakLine() {
    if (blocked)
        return;
    COperationScope op(this, 0);
    TakeInsertPoint();
    int y = cursorY, lines = LineCount();
    if (y == lines) {
        // On the end line a break appends a line, wherever the cursor is.
        Insert(CTextLocation(0, y), Newline());
    } else if (!(y == lines - 1 && cursorIP >= LineLength(y))) {
        text->SplitLine(cursorIP, y);
    }
    MoveCursor(0, y + 1, false);
}

void CTextEditor::OpenLine(bool noIndent) {
    if (blocked || cursorY == LineCount())
        return;
    COperationScope op(this, 0);
    int y = cursorY;
    int indent = noIndent ? 0 : GetLineIndent(y);
    if (IsCursorAfter(indent)) {
        DeleteSelection();
        SnapCursorLeft(false);
        y = cursorY;
        int from = std::min(cursorIP, LineLength(y));
        CTextLocation a(from, y), b(LineLength(y), y);
        int restLength = 0;
        tlib::TString rest = text->CopyRange(a, b, &restLength);
        Remove(a, b);
        int target = noIndent ? 0 : GetLineIndent(y + 1);
        Insert(CTextLocation(target, y + 1), rest);
        MoveCursorToIP(target + restLength, y + 1, false);
    } else {
        DeleteSelection();
        y = cursorY;
        if (!noIndent && LineLength(y) == indent) {
            text->InsertLine(y + 1, tlib::TString());
            MoveCursorToIP(indent, y, false);
        } else {
            SnapCursorLeft(false);
            text->InsertLine(y, Tabs(indent));
            MoveCursorToIP(indent, y, false);
        }
    }
}

void CTextEditor::IsolateSelection(bool noIndent) {
    if (blocked)
        return;
    if (!IsSelectionNonEmpty())
        throw fw::Exception("No text selected");
    CTextLocation first = GetSelFirstLocation(), last = GetSelLastLocation();
    int indent = noIndent ? 0 : GetLineIndent(first.y);
    int lastIndent = noIndent ? 0 : GetLineIndent(last.y);
    bool before = first.x > indent && first.x < LineLength(first.y);
    bool after = last.x > lastIndent && last.x < LineLength(last.y);
    int spanStart = first.y + (before ? 1 : 0);
    int spanEnd = spanStart + (last.y - first.y) + (last.x != 0 ? 1 : 0);
    if (!before && !after && first == CTextLocation(0, spanStart) &&
        last == CTextLocation(0, spanEnd))
        return;
    COperationScope op(this, 0);
    SelectionClear();
    tlib::TString brk = Newline() + Tabs(indent);
    if (after)
        Insert(last, brk);
    if (before)
        Insert(first, brk);
    MoveCursor(0, spanEnd, false);
    SelectionStart(0, spanStart);
    SelectionEnd(0, spanEnd);
}

// ---------------------------------------------------------------------------
// Deleting

void CTextEditor::DeleteChar(bool ctrl) {
    if (blocked)
        return;
    if (IsSelectionNonEmpty())
        throw fw::Exception("Invalid selection");
    int y = cursorY, length = LineLength(y);
    if (!ctrl && length == 0) {
        DeleteLines();
        return;
    }
    bool join = !ctrl && onChar && cursorIP >= length && y < LineCount() - 1;
    char kind = 0;
    if (!join)
        kind = !onChar ? 3 : (CharAtOrSpace(cursorIP, y) == L' ' ? 4 : 3);
    COperationScope op(this, kind);
    if (join) {
        Remove(CTextLocation(cursorIP, y), CTextLocation(GetLineIndent(y + 1), y + 1));
        return;
    }
    SnapCursorLeft(false);
    RemoveCharAtCursor();
}

void CTextEditor::Backspace(bool ctrl) {
    if (blocked || IsSelectionNonEmpty())
        return;
    int y = cursorY;
    if (!ctrl && !IsCursorAfter(GetLineIndent(y))) {
        if (y == 0)
            return;
        COperationScope op(this, 0);
        int indent = GetLineIndent(y);
        int previousLength = LineLength(y - 1);
        if (previousLength == 0) {
            text->RemoveLine(y - 1);
            return;
        }
        SnapCursorRight(false);
        if (y != LineCount())
            Remove(CTextLocation(previousLength, y - 1), CTextLocation(indent, y));
        MoveCursorToIP(previousLength, y - 1, false);
        return;
    }
    if (ctrl && !IsCursorAfter(0)) {
        if (y == 0)
            return;
        COperationScope op(this, 0);
        MoveCursorToIP(LineLength(y - 1), y - 1, false);
        RemoveCharAtCursor();
        return;
    }
    int before = onChar ? CharAtOrSpace(cursorIP - 1, y) : L'\t';
    COperationScope op(this, before == L' ' ? 4 : 3);
    SnapCursorRight(false);
    int ip = cursorIP - 1;
    MoveCursorToIP(ip, y, false);
    if (ip < LineLength(y))
        text->RemoveChar(ip, y);
}

void CTextEditor::DeleteLines() {
    if (blocked)
        return;
    int first, last;
    if (selState == 2) {
        CTextLocation a = GetSelFirstLocation(), b = GetSelLastLocation();
        first = a.y;
        last = b.y;
        if (b.x == 0 && last > first)
            --last;
    } else {
        first = last = cursorY;
    }
    last = std::min(last, LineCount() - 1);
    if (first > last)
        return;
    COperationScope op(this, 0);
    int cell = cursorX;
    bool onLastReal = cursorY == LineCount() - 1;
    SelectionClear();
    text->RemoveLines(first, last - first + 1);
    int target = onLastReal ? first - 1 : first;
    MoveCursor(cell, target < 0 ? -1 : std::min(target, LineCount()), false);
}

void CTextEditor::JoinPrevLine(bool noIndent) {
    if (blocked || IsSelectionNonEmpty() || cursorY == 0)
        return;
    COperationScope op(this, 0);
    SnapCursorRight(false);
    int y = cursorY;
    int indent = noIndent ? 0 : GetLineIndent(y);
    int previousLength = LineLength(y - 1);
    if (cursorIP >= LineLength(y)) {
        Remove(CTextLocation(previousLength, y - 1), CTextLocation(indent, y));
    } else if (IsCursorAfter(indent)) {
        CTextLocation a(indent, y), b(cursorIP, y);
        tlib::TString moved = text->CopyRange(a, b, nullptr);
        Remove(a, b);
        Insert(CTextLocation(previousLength, y - 1), moved);
    }
    MoveCursorToIP(previousLength, y - 1, false);
}

void CTextEditor::RemoveSelectedText() {
    if (blocked)
        return;
    COperationScope op(this, 0);
    DeleteSelection();
}

void CTextEditor::Cut() {
    if (blocked || !IsSelectionNonEmpty())
        return;
    // The text goes only once it is safe on the clipboard.
    if (!CopySelection())
        return;
    COperationScope op(this, 0);
    DeleteSelection();
}

// ---------------------------------------------------------------------------
// Indenting

void CTextEditor::IndentLine() {
    if (blocked)
        return;
    COperationScope op(this, 0);
    int y = cursorY;
    int indent = GetLineIndent(y);
    if (IsSelectionNonEmpty()) {
        CTextLocation first = GetSelFirstLocation(), last = GetSelLastLocation();
        if (first.y != last.y || first.x < indent || last.x < indent)
            SelectionClear();
    }
    bool inIndent = !IsCursorAfter(indent);
    text->InsertChar(L'\t', indent, y);
    if (inIndent)
        SetCursor(IPToCell(indent + 1, y), y);
    if (renderer)
        renderer->SetCursorMoved();
    ScrollToCursor();
}

void CTextEditor::UnindentLine() {
    if (blocked)
        return;
    int y = cursorY;
    int indent = GetLineIndent(y);
    if (indent == 0)
        return;
    COperationScope op(this, 0);
    if (IsSelectionNonEmpty()) {
        CTextLocation first = GetSelFirstLocation(), last = GetSelLastLocation();
        if (first.y != y || last.y != y || first.x < indent)
            SelectionClear();
    }
    bool before = IsCursorBefore(indent);
    text->RemoveChar(indent - 1, y);
    if (before)
        SetCursor(IPToCell(indent - 1, y), y);
    if (renderer)
        renderer->SetCursorMoved();
    ScrollToCursor();
}

void CTextEditor::ReplaceBlockLines(int first, int count, bool indent, int nonEmpty) {
    // The whole block is one replacement: one move of the text after it and
    // one change in the undo record, whatever the number of lines. It is
    // built in one pass from the stored text (written back first, as the
    // replacement would do anyway), straight into the string the undo record
    // keeps: its lines end as the text's do, without spaces, so the text
    // stores it exactly as given. What the text would learn by scanning it
    // is known from the line index: its newlines (one a line) and its
    // characters (a tab more or less on each line that is not empty).
    int end = first + count;
    const wchar_t* stored = text->GetBuffer();
    const int firstChar = text->GetIndex(0, first);
    const int endChar = text->GetIndex(0, end);
    int from = text->UnitFromIndex(firstChar);
    int to = text->UnitFromIndex(endChar);
    const wchar_t* src = stored + from;
    int units = to - from;
    int lines = nonEmpty >= 0 ? nonEmpty : text->CountNonEmptyLines(first, end);
    const int change = indent ? lines : -lines;
    int64_t total = static_cast<int64_t>(units) + change;
    if (total > INT_MAX)
        throw std::bad_alloc();
    wchar_t* out = nullptr;
    tlib::TString block = tlib::TString::Uninitialised(static_cast<uint32_t>(total), &out);
    if (indent)
        BlockIndent::Indent(src, units, out);
    else
        BlockIndent::Unindent(src, units, out);

    struct SKnownScope {
        CTextEditor* e;
        ~SKnownScope() { e->knownInserted = tlib::TString(); }
    } known{this};
    knownInserted = block;
    knownStart = CTextLocation(0, first);
    knownEnd = CTextLocation(0, end);
    text->ReplaceWholeLines(first, end, block, count, endChar - firstChar + change);
}

bool CTextEditor::SelectedLines(int* first, int* last) const {
    if (!IsSelectionNonEmpty())
        throw fw::Exception("No text selected");
    CTextLocation firstLoc = GetSelFirstLocation(), lastLoc = GetSelLastLocation();
    *first = firstLoc.y;
    // A selection that ends at the start of a line leaves that line out.
    *last = lastLoc.x == 0 ? lastLoc.y - 1 : lastLoc.y;
    *last = std::min(*last, LineCount() - 1);
    return *last >= *first;
}

void CTextEditor::IndentLines(int first, int last, bool indent, int nonEmpty) {
    COperationScope op(this, 0);
    bool cursorOnFirst = cursorY == first;
    SelectionClear();
    ReplaceBlockLines(first, last - first + 1, indent, nonEmpty);
    // The whole block is selected, the cursor at the end it was on.
    MoveCursor(0, cursorOnFirst ? first : last + 1, false);
    SelectionStart(0, first);
    SelectionEnd(0, last + 1);
}

void CTextEditor::IndentSelection() {
    if (blocked)
        return;
    int first = 0, last = 0;
    if (!SelectedLines(&first, &last))
        return;
    IndentLines(first, last, true, -1);
}

void CTextEditor::UnindentSelection() {
    if (blocked)
        return;
    int first = 0, last = 0;
    if (!SelectedLines(&first, &last))
        return;
    int nonEmpty = 0;
    for (int y = first; y <= last; ++y) {
        if (text->GetLineTextSize(y) > 0) {
            if (text->GetLineText(y)[0] != L'\t')
                return;
            ++nonEmpty;
        }
    }
    IndentLines(first, last, false, nonEmpty);
}

// ---------------------------------------------------------------------------
// Clipboard

bool CTextEditor::CopySelection() {
    if (!clipboard || !IsSelectionNonEmpty())
        return false;
    CTextLocation first = GetSelFirstLocation(), last = GetSelLastLocation();
    // The clipboard's text is made before the clipboard is opened, and the
    // user hears of a failure only after it is closed again: no other
    // program finds it open while a message box waits.
    std::wstring units;
    try {
        tlib::TString selected = text->CopyRange(first, last, nullptr);
        units = ClipboardText::ToClipboard(selected, last.y - first.y);
    } catch (const std::bad_alloc&) {
        clipboard->ReportCopyOutOfMemory();
        return false;
    }
    if (control && control->OpenClipboard())
        return false; // the control has told the user
    bool put;
    {
        SClipboardCloser closer{clipboard};
        put = clipboard->SetUnicodeText(units.data(), units.size());
    }
    if (!put)
        clipboard->ReportCopyOutOfMemory();
    return put;
}

bool CTextEditor::GetClipboardText(tlib::TString& result) {
    if (!clipboard || !clipboard->HasUnicodeText())
        return false;
    if (control && control->OpenClipboard())
        return false;
    SClipboardCloser closer{clipboard};
    std::wstring units;
    if (!clipboard->GetUnicodeText(units))
        return false;
    result = ClipboardText::FromClipboard(units);
    return true;
}

void CTextEditor::Paste(bool select) {
    if (blocked || EditMode() != INKEditMode_Edit)
        return;
    tlib::TString t;
    if (GetClipboardText(t) && !t.IsEmpty())
        Write(t, select);
}

} // namespace Inkwell
