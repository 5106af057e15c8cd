// CTextEditor: the commands that move the cursor, scroll the view and build
// selections. None of them changes the text or opens an operation, and all
// of them work while the engine is blocked.
#include "editor-control/text/CTextEditor.h"

#include "editor-control/text/TextScan.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "framework/Exception.h"

#include <algorithm>

namespace Inkwell {

namespace {

// Characters in the first units units of a line.
int CharsBefore(const wchar_t* s, int units) {
    // Turns a unit offset found by the bracket scans back into the insert point that
    // MoveCursorToIP takes.
    return TextScan::CountChars(s, units);
}

// The alphanumeric class of the word moves.
bool IsAlnumClass(int c) {
    // Code points from 0x10000 up never count as alphanumeric here, so the word moves group them
    // with punctuation and spaces.
    return c < 0x10000 && tlib::IsAlnum(c);
}

} // namespace

// The word commands step through a line by characters from the cursor. They
// walk the line's units from one position found once: finding each character
// by its insert point would walk the line from its start every time on a line
// with surrogate pairs.
class CTextEditor::CLineWalk {
public:
    // The unit position is looked up only once, here; after that, ip and pos must change together
    // through Back and Forward. A copy walks on its own, as SelectWord does with its right-hand
    // walk.
    CLineWalk(const CText* text, int ip, int line)
        : s(text->GetLineText(line)), units(text->GetLineTextSize(line)), ip(ip),
          pos(text->GetLinePos(ip, line)) {}

    int InsertPoint() const { return ip; }
    // The character before (after) the walk's position; -1 at the line's
    // start (end).
    int Before() const {
        // Works on a copy, so reading a neighbour does not move the walk.
        int p = pos;
        return ip > 0 ? SIIterateR(s, p) : -1;
    }
    int After() const {
        int p = pos;
        return pos < units ? SIIterate(s, units, p) : -1;
    }
    // There is no bound check: callers must make sure the insert point is above 0 before stepping
    // back.
    void Back() {
        SIIterateR(s, pos);
        --ip;
    }
    // Callers must make sure the insert point is below the line length before stepping forward.
    void Forward() {
        SIIterate(s, units, pos);
        ++ip;
    }

private:
    const wchar_t* s;
    int units;
    int ip;
    int pos;
};

// Throws for anything that is not a bracket. The callers pass only values that have already passed
// IsOpenBracket or IsCloseBracket.
int CTextEditor::MatchingBracket(int c) {
    switch (c) {
    case '(':
        return ')';
    case ')':
        return '(';
    case '[':
        return ']';
    case ']':
        return '[';
    case '{':
        return '}';
    case '}':
        return '{';
    case '<':
        return '>';
    case '>':
        return '<';
    default:
        throw fw::Exception("CTextEditor::MatchingBracket() - Invalid bracket character");
    }
}

bool CTextEditor::IsOpenBracket(int c) {
    return c == '(' || c == '[' || c == '{' || c == '<';
}
bool CTextEditor::IsCloseBracket(int c) {
    return c == ')' || c == ']' || c == '}' || c == '>';
}
bool CTextEditor::IsBracket(int c) {
    return IsOpenBracket(c) || IsCloseBracket(c);
}

// The -1 that CLineWalk returns at a line edge fails this test, so the walks in SelectWord stop
// there. Values in the surrogate range are excluded as well.
bool CTextEditor::IsWordChar(int c) {
    return c == '_' || (c >= 0 && c < 0x10000 && (c < 0xD800 || c > 0xDFFF) && tlib::IsAlnum(c));
}

// ---------------------------------------------------------------------------
// Cursor movement

void CTextEditor::CursorMove(int dir, bool select) {
    // The direction codes are 0 for left, 1 for right, 2 for up and 3 for down. Any other value
    // does nothing.
    switch (dir) {
    case 0:
        // A cursor inside a tab first snaps to the tab's left edge, and that snap is the whole
        // step.
        if (!onChar)
            SnapCursorLeft(select);
        else if (cursorIP > 0)
            MoveCursorToIP(cursorIP - 1, -1, select);
        else if (!select)
            SelectionClear();
        break;
    case 1:
        if (!onChar)
            SnapCursorRight(select);
        else
            MoveCursorToIP(cursorIP + 1, -1, select);
        break;
    case 2:
        if (cursorY > 0) {
            // If a selection starts inside a tab, its anchor is placed after the tab when moving
            // up and before it when moving down. Either way the tab ends up inside the selection.
            if (select && selState == 0 && !onChar)
                SelectionStart(CellToIP(cursorX, cursorY, true) + 1, cursorY);
            MoveCursor(cursorX, cursorY - 1, select);
        }
        break;
    case 3:
        // The cursor may go down to line LineCount(), the empty end line.
        if (cursorY < LineCount()) {
            if (select && selState == 0 && !onChar)
                SelectionStart(CellToIP(cursorX, cursorY, true), cursorY);
            MoveCursor(cursorX, cursorY + 1, select);
        }
        break;
    default:
        break;
    }
}

void CTextEditor::CursorMoveWord(int dir, bool select) {
    if (dir == 0) {
        // The snap first makes cursorIP a real insert point. The dir 0 branch moves left and the
        // other branch moves right.
        SnapCursorRight(false);
        int y = cursorY, length = LineLength(y), indent = GetLineIndent(y);
        if (cursorIP > length) {
            MoveCursorToIP(length, y, select);
        } else if (indent < cursorIP) {
            // To the start of the run of one class that ends at the cursor,
            // not into the indentation.
            CLineWalk walk(text, cursorIP, y);
            // For "  foo.bar" with the cursor at 9 and indent 2: 'r' is alphanumeric, so the walk
            // steps back to 6, where the character before it is '.', and the cursor lands at 6.
            // The first Back is unconditional, so the cursor always moves at least one character.
            bool alnum = IsAlnumClass(walk.Before());
            walk.Back();
            while (walk.InsertPoint() > indent && IsAlnumClass(walk.Before()) == alnum)
                walk.Back();
            MoveCursorToIP(walk.InsertPoint(), y, select);
        } else if (y > 0) {
            MoveCursorToIP(LineLength(y - 1), y - 1, select);
        }
    } else {
        SnapCursorLeft(false);
        int y = cursorY, length = LineLength(y), indent = GetLineIndent(y);
        if (cursorIP < indent) {
            MoveCursorToIP(indent, y, select);
        } else if (cursorIP < length) {
            // To the end of the run of one class that starts at the cursor.
            CLineWalk walk(text, cursorIP, y);
            // For "foo.bar" with the cursor at 3: '.' is not alphanumeric, so the walk takes one
            // step to 4, where 'b' ends the run, and the cursor lands at 4.
            bool alnum = IsAlnumClass(walk.After());
            walk.Forward();
            while (walk.InsertPoint() < length && IsAlnumClass(walk.After()) == alnum)
                walk.Forward();
            MoveCursorToIP(walk.InsertPoint(), y, select);
        } else if (y < LineCount() - 1) {
            MoveCursorToIP(GetLineIndent(y + 1), y + 1, select);
        }
    }
}

void CTextEditor::CursorHome(bool select) {
    if (select && !onChar)
        SnapCursorLeft(true);
    int indent = GetLineIndent(cursorY);
    // A second Home press, made when the cursor already sits at the indentation, goes on to cell
    // 0.
    if (onChar && cursorIP == indent)
        MoveCursor(0, cursorY, select);
    else
        MoveCursorToIP(indent, cursorY, select);
}

void CTextEditor::CursorTextStart(bool select) {
    MoveCursor(0, 0, select);
}

void CTextEditor::CursorEnd(bool select) {
    if (select && !onChar)
        SnapCursorLeft(true);
    // The end line holds no text, so its end is insert point 0.
    MoveCursorToIP(cursorY == LineCount() ? 0 : LineLength(cursorY), cursorY, select);
}

void CTextEditor::CursorTextEnd(bool select) {
    MoveCursor(0, LineCount(), select);
}

void CTextEditor::CursorPageUp(bool select) {
    // This works only when a whole page fits above the view. With viewY 30 and height 25, the view
    // moves to 5 and a visible cursor moves 25 lines up. With viewY 20, nothing happens.
    if (viewY < viewHeight || viewHeight <= 0)
        return;
    bool inView = cursorY >= viewY && cursorY < viewY + viewHeight;
    SetViewPosition(viewX, viewY - viewHeight);
    if (inView)
        MoveCursor(cursorX, cursorY - viewHeight, select);
}

void CTextEditor::CursorPageDown(bool select) {
    if (viewHeight <= 0 || LineCount() <= viewY + viewHeight)
        return;
    bool inView = cursorY >= viewY && cursorY < viewY + viewHeight;
    // With 100 lines, viewY 70 and height 25, a visible cursor at 80 would land on 105, so neither
    // the view nor the cursor moves.
    if (inView && cursorY + viewHeight > LineCount())
        return;
    SetViewPosition(viewX, viewY + viewHeight);
    if (inView)
        MoveCursor(cursorX, cursorY + viewHeight, select);
}

void CTextEditor::CursorViewTop(bool select) {
    MoveCursor(viewX, std::min(viewY, LineCount()), select);
}

void CTextEditor::CursorViewBottom(bool select) {
    // On an empty text (or a view less than a line high) this is the end line.
    int y = std::max(std::min(viewY + viewHeight - 1, LineCount() - 1), 0);
    // The cell is limited by the end of the line and by the right edge of the view.
    int cell = std::min(IPToCell(LineLength(y), y), viewX + viewWidth);
    MoveCursor(cell, y, select);
}

void CTextEditor::ScrollLine(int dir, bool withCursor) {
    if (dir != 2 && dir != 3)
        throw fw::Exception("Lazy programmer error.");
    int lines = LineCount();
    if (dir == 2) {
        if (viewY > 0)
            SetViewPosition(viewX, viewY - 1);
    } else {
        // The view scrolls down only until the last line is at the top.
        if (viewY < lines - 1)
            SetViewPosition(viewX, viewY + 1);
    }
    // The cursor follows the scroll only in edit mode.
    if (EditMode() != INKEditMode_Edit)
        return;
    // This is the bottom visible line, clamped to the end line.
    int last = std::min(std::max(viewY + viewHeight - 1, 0), lines);
    int target = -1;
    if (dir == 2) {
        // Without withCursor, the cursor moves only when it is off screen below, and then it goes
        // to the bottom line. A cursor left above the view stays where it is.
        if (!withCursor) {
            if (cursorY >= viewY + viewHeight)
                target = last;
        } else if (cursorY < viewY) {
            target = viewY;
        } else if (cursorY < viewY + viewHeight) {
            target = cursorY > 0 ? cursorY - 1 : -1;
        } else {
            target = last;
        }
    } else {
        if (!withCursor) {
            if (cursorY < viewY)
                target = viewY;
        } else if (cursorY < viewY) {
            target = viewY;
        } else if (cursorY < viewY + viewHeight) {
            target = cursorY < lines - 1 ? cursorY + 1 : -1;
        } else {
            target = last;
        }
    }
    if (target >= 0 && target != cursorY)
        MoveCursor(cursorX, std::min(target, lines), false);
}

// ---------------------------------------------------------------------------
// Brackets

void CTextEditor::CursorPrevBracket(bool select) {
    if (LineCount() == 0)
        return;
    // The snap makes cursorIP a real insert point before the characters next to it are read.
    SnapCursorRight(false);
    int y = cursorY, ip = cursorIP;
    bool real = y < LineCount();
    int length = LineLength(y);
    int b = (real && ip > 0 && ip <= length) ? text->GetChar(ip - 1, y) : -1;
    int a = (real && ip < length) ? text->GetChar(ip, y) : -1;
    // b is the character before the cursor and a the character after it. Either is -1 at a line
    // edge or on the end line. A cursor inside an empty-looking pair such as "(|)" skips the
    // matching and looks for the next bracket instead.
    bool between = IsOpenBracket(b) && IsCloseBracket(a);
    // Units of the cursor line before which the backward scan starts.
    auto startUnits = [&](int chars) {
        return chars <= 0 ? 0 : text->GetLinePos(std::min(chars, length), y);
    };
    if (ip <= length && !between && (IsCloseBracket(a) || IsCloseBracket(b))) {
        int bracket = IsCloseBracket(a) ? a : b;
        int partner = MatchingBracket(bracket);
        // The scan starts just before the cursor. A closing bracket found in b is therefore
        // counted once by the scan itself, and the -1 cancels that count; a closing bracket in a
        // is never scanned.
        int count = IsCloseBracket(a) ? 0 : -1;
        int from = startUnits(ip);
        for (int line = y; line >= 0; --line) {
            const wchar_t* s = text->GetLineText(line);
            int u = line == y ? from : text->GetLineTextSize(line);
            while (u > 0) {
                // Brackets lie below 0xD800, so comparing single units cannot match half of a
                // surrogate pair.
                int c = s[--u];
                if (c == bracket) {
                    ++count;
                } else if (c == partner) {
                    if (count == 0) {
                        // The cursor lands just after the opening partner, inside the pair.
                        MoveCursorToIP(CharsBefore(s, u) + 1, line, select);
                        return;
                    }
                    --count;
                }
            }
        }
        return;
    }
    // Starting one character earlier skips the character just before the cursor. A cursor already
    // placed after an opening bracket therefore moves on to an earlier bracket. Past the line end,
    // the whole line is scanned.
    int from = ip > length ? text->GetLineTextSize(y) : startUnits(ip - 1);
    for (int line = y; line >= 0; --line) {
        const wchar_t* s = text->GetLineText(line);
        int u = line == y ? from : text->GetLineTextSize(line);
        while (u > 0) {
            int c = s[--u];
            if (IsBracket(c)) {
                int at = CharsBefore(s, u);
                // The cursor lands after an opening bracket and before a closing one, so it is
                // always inside a pair.
                MoveCursorToIP(IsOpenBracket(c) ? at + 1 : at, line, select);
                return;
            }
        }
    }
}

void CTextEditor::CursorNextBracket(bool select) {
    if (LineCount() == 0)
        return;
    SnapCursorLeft(false);
    int y = cursorY, ip = cursorIP;
    bool real = y < LineCount();
    int length = LineLength(y);
    int lines = LineCount();
    int b = (real && ip > 0 && ip <= length) ? text->GetChar(ip - 1, y) : -1;
    int a = (real && ip < length) ? text->GetChar(ip, y) : -1;
    bool between = IsOpenBracket(b) && IsCloseBracket(a);
    if (ip <= length && !between && (IsOpenBracket(a) || IsOpenBracket(b))) {
        bool fromB = IsOpenBracket(b);
        int bracket = fromB ? b : a;
        int partner = MatchingBracket(bracket);
        // The forward scan starts at a, so an opening bracket in a counts itself, and the -1
        // cancels that count.
        int count = fromB ? 0 : -1;
        int firstLine = y, from = text->GetLinePos(ip, y);
        // When the cursor is at the line end, the search starts at the next line.
        if (ip >= length) {
            firstLine = y + 1;
            from = 0;
        }
        for (int line = firstLine; line < lines; ++line) {
            const wchar_t* s = text->GetLineText(line);
            int units = text->GetLineTextSize(line);
            for (int u = line == firstLine ? from : 0; u < units; ++u) {
                int c = s[u];
                if (c == bracket) {
                    ++count;
                } else if (c == partner) {
                    if (count == 0) {
                        // The cursor lands just before the closing partner, inside the pair.
                        MoveCursorToIP(CharsBefore(s, u), line, select);
                        return;
                    }
                    --count;
                }
            }
        }
        return;
    }
    int firstLine = y, from = 0;
    if (!real || ip >= length) {
        firstLine = y + 1;
    } else {
        // The scan starts past the character right after the cursor, the mirror of the backward
        // search.
        from = text->GetLinePos(ip + 1, y);
    }
    for (int line = firstLine; line < lines; ++line) {
        const wchar_t* s = text->GetLineText(line);
        int units = text->GetLineTextSize(line);
        for (int u = line == firstLine ? from : 0; u < units; ++u) {
            int c = s[u];
            if (IsBracket(c)) {
                int at = CharsBefore(s, u);
                MoveCursorToIP(IsOpenBracket(c) ? at + 1 : at, line, select);
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Words and lines

void CTextEditor::SelectWord() {
    int y = cursorY;
    // Inside a tab, the tab's own index is used as the starting point.
    int ip = onChar ? cursorIP : CellToIP(cursorX, y, true);
    int length = LineLength(y);
    // Nothing is selected past the line's text or on the end line.
    if (ip > length || y >= LineCount())
        return;
    CLineWalk left(text, ip, y);
    CLineWalk right = left;
    while (left.InsertPoint() > 0 && IsWordChar(left.Before()))
        left.Back();
    while (right.InsertPoint() < length && IsWordChar(right.After()))
        right.Forward();
    // When no word character touches the cursor, the selection is left unchanged.
    if (left.InsertPoint() == right.InsertPoint())
        return;
    SelectionStart(left.InsertPoint(), y);
    SelectionEnd(right.InsertPoint(), y);
}

void CTextEditor::SelectLine() {
    SelectionStart(0, cursorY);
    SelectionEnd(LineLength(cursorY), cursorY);
}

void CTextEditor::SelectAll() {
    if (EditMode() != INKEditMode_Edit)
        return;
    SelectionStart(0, 0);
    // The selection ends at the start of the end line, so every line, with its line break, is
    // included.
    SelectionEnd(0, LineCount());
    if (renderer)
        renderer->SetCursorMoved();
}

} // namespace Inkwell
