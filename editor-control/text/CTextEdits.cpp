// CText: the edits. Each one checks everything and makes every allocation it
// needs (and any write-back of the edited line, which readers cannot see)
// before it announces the change with TextChangeStart; what follows the
// announcement cannot fail, so a failed edit leaves the text as it was.
#include "CText.h"

#include "CTextCommon.h"
#include "PreparedText.h"
#include "TextScan.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Inkwell {

using namespace TextCommon;

namespace {

// Counts the UTF-16 units a code point takes: 2 for the supplementary planes, 1 below them. For
// example, 0x1F600 gives 2 and 'a' gives 1.
int Width(int codePoint) {
    return codePoint >= 0x10000 ? 2 : 1;
}

// Writes the code point as UTF-16 at p, so p needs room for Width(codePoint) units. For example,
// 0x10000 gives v = 0 and stores 0xD800 then 0xDC00.
void Encode(wchar_t* p, int codePoint) {
    if (codePoint >= 0x10000) {
        unsigned v = static_cast<unsigned>(codePoint) - 0x10000;
        p[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
        p[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
    } else {
        p[0] = static_cast<wchar_t>(codePoint);
    }
}

// Counts are in wchar_t units, not bytes, and the two ranges must not overlap because memcpy is
// used. A count of 0 copies nothing.
void CopyUnits(wchar_t* to, const wchar_t* from, int units) {
    std::memcpy(to, from, static_cast<size_t>(units) * sizeof(wchar_t));
}

} // namespace

// --- Replace -------------------------------------------------------------------

void CText::Replace(CTextLocation start, CTextLocation end, const tlib::TString& text) {
    // Every check runs before anything is touched. Line lineCount is the position after the last
    // newline, so only column 0 is valid there. The end must not come before the start.
    if (start.y < 0 || start.y > lineCount || start.x < 0 || end.y < 0 || end.y > lineCount ||
        end.x < 0 || end < start)
        Fail("Invalid arguments");
    if (start.y == lineCount && start.x != 0)
        Fail("Invalid arguments");
    if (end.y == lineCount && end.x != 0)
        Fail("Invalid arguments");
    // All counts below are int, so a longer text is refused here.
    if (text.length > static_cast<uint32_t>(INT_MAX))
        Fail("Invalid arguments");

    // The change reaches the end of the text, so the text must still end with a newline
    // afterwards.
    if (end.y == lineCount) {
        // The text must stay newline-terminated: after the inserted text's
        // last newline only spaces may follow (they are not stored).
        const wchar_t* t = text.GetData();
        // Scans back from the end of the inserted text to its last newline. "ab\n  " passes;
        // "ab\nc" fails on 'c'.
        int i = static_cast<int>(text.length);
        for (; i > 0 && t[i - 1] != L'\n'; --i) {
            if (t[i - 1] != L' ')
                Fail("Invalid insert text");
        }
        // i == 0 means the inserted text holds no newline at all.
        if (i == 0) {
            // No newline comes in: what stays of line start.y before start.x
            // ends the text, so it may only be spaces.
            SLine l = GetLine(start.y);
            // Columns past the stored length are virtual space and are not stored, so the column
            // is clamped before it is turned into a unit offset.
            int upto = GetLinePos(std::min(start.x, l.length), start.y);
            for (int k = 0; k < upto; ++k) {
                if (l.text[k] != L' ')
                    Fail("Invalid remove range");
            }
        }
    }

    SLine endLine = GetLine(end.y);
    // True when the change runs to or past the stored end of the end line.
    bool stripEnd = end.x >= endLine.length;
    SPreparedText prepared;
    PrepareText(text, stripEnd, &prepared, "CText::Replace() - Invalid text data");
    // The new end column is start.x + chars + endSpaces, so that sum must fit an int.
    if (static_cast<int64_t>(start.x) + prepared.chars + prepared.endSpaces > INT_MAX)
        Fail("Invalid arguments");

    // A single line unless the text holds a newline; max keeps an empty text at 1.
    int lines = std::max(prepared.lines, 1);
    int sx = std::min(start.x, GetLine(start.y).length);
    int ex = std::min(end.x, endLine.length);
    // Both ends clamp to the same stored column. For example, removing columns 10..12 of a line of
    // length 5 gives sx = ex = 5, so there is nothing to store or remove.
    if (prepared.units == 0 && start.y == end.y && sx == ex) {
        // Nothing is stored, but spaces typed at the end of a line still move
        // what follows the change.
        if (prepared.endSpaces > 0) {
            NotifyStart(start, end);
            NotifyChanged(start, end, CTextLocation(start.x + prepared.endSpaces, start.y));
        }
        return;
    }
    if (lines == 1 && start.y == end.y)
        ReplaceSingleLine(start, end, prepared);
    else
        ReplaceMultiLine(start, end, prepared);
}

// Edits only the line buffer. Room is checked and made before NotifyStart, so what follows the
// announcement does not fail.
void CText::ReplaceSingleLine(CTextLocation start, CTextLocation end, const SPreparedText& p) {
    const int y = start.y;
    UseLineBuffer(y);
    const int oldSize = GetLineBufferSize();
    const int oldLength = GetLineBufferLength();
    const int sx = std::min(start.x, oldLength);
    const int ex = std::min(end.x, oldLength);
    const int su = GetLinePos(sx, y);
    const int eu = GetLinePos(ex, y);
    // Virtual space is filled only when something is inserted. For a line of length 3 with "x"
    // inserted at column 6, pad is 3 and "   x" is stored.
    const int pad = start.x > oldLength && p.units > 0 ? start.x - oldLength : 0;
    const int64_t insertUnits = static_cast<int64_t>(pad) + p.units;
    CheckedSize(static_cast<int64_t>(oldSize) - (eu - su) + insertUnits);
    PrepareLineEdit(su, eu, insertUnits);

    NotifyStart(start, end);
    wchar_t* b = ApplyLineEdit(su, eu, static_cast<int>(insertUnits));
    FillSpaces(b + su, pad);
    CopyUnits(b + su + pad, p.data, p.units);
    // The removal ran to the stored end of the line and nothing replaces it.
    if (insertUnits == 0 && eu == oldSize) {
        // The line now ends where the removed part began: without the spaces
        // before it.
        SetLineEndBefore(su, sx);
    } else {
        // Units and characters are tracked apart because a surrogate pair is two units and one
        // character. For example, size 5 with units 1..3 replaced by "xyz" gives 5 - 2 + 3 = 6.
        lineBufferSize = oldSize - (eu - su) + static_cast<int>(insertUnits);
        lineBufferLength = oldLength - (ex - sx) + pad + p.chars;
    }
    lineBufferDirty = true;
    // The new end uses the unclamped start.x, so virtual space before the change is counted.
    NotifyChanged(start, end, CTextLocation(start.x + p.chars + p.endSpaces, y));
}

// Works on the whole stored buffer and its line tables: so/eo are unit offsets and soChar/eoChar
// are character offsets of the two ends.
void CText::ReplaceMultiLine(CTextLocation start, CTextLocation end, const SPreparedText& p) {
    // Written back first, so that everything below is measured in the
    // stored text.
    FlushLineBuffer();
    ReleaseLineBuffer();

    const int startLength = GetBufferLineLength(start.y);
    const int endLength = GetBufferLineLength(end.y);
    const int sx = std::min(start.x, startLength);
    const int ex = std::min(end.x, endLength);
    const int so = lineStarts[start.y] + GetLinePos(sx, start.y);
    const int eo = lineStarts[end.y] + GetLinePos(ex, end.y);
    const int soChar = lineCharStarts[start.y] + sx;
    const int eoChar = lineCharStarts[end.y] + ex;
    const bool beginsWithNewline = p.BeginsWithNewline();

    // Virtual space before the change is filled when text follows on the
    // start line: inserted text, or the rest of the end line after a join.
    int pad = 0;
    // For example, JoinLine(8, y) on a line of length 5 whose next line is "abc" gives pad 3, so
    // "abc" lands at column 8.
    if (start.x > startLength) {
        if (p.units > 0 && !beginsWithNewline)
            pad = start.x - startLength;
        else if (p.units == 0 && end.y != lineCount && end.x < endLength)
            pad = start.x - startLength;
    }
    // When the start line ends at the change, the spaces before it go.
    int strip = 0;
    // The start line ends at the change when nothing follows it: nothing is inserted and the end
    // line's rest is empty, or the text opens with a newline. The loop never passes the start of
    // the start line.
    if ((p.units == 0 && end.x >= endLength) || beginsWithNewline) {
        const wchar_t* buf = buffer.get();
        while (so - strip > lineStarts[start.y] && buf[so - strip - 1] == L' ')
            ++strip;
    }

    // Stripped spaces count as removed, so the removed span is [from, eo).
    const int from = so - strip;
    const int64_t insertUnits = static_cast<int64_t>(pad) + p.units;
    const int64_t unitDelta = insertUnits - (eo - from);
    const int64_t charDelta = static_cast<int64_t>(pad) + p.chars - (eoChar - (soChar - strip));
    const int addedLines = p.lines > 0 ? p.lines - 1 : 0;
    const int lineShift = addedLines - (end.y - start.y);
    SGap gap;
    // Gap, line-table growth and the pre-change step all come before NotifyStart.
    PrepareGap(static_cast<int64_t>(size) + unitDelta, &gap);
    GrowLineArrays(static_cast<int64_t>(lineCount) + lineShift);
    BeforeStoredTextChange();

    NotifyStart(start, end);
    // buf has insertUnits of room at from where the span [from, eo) was.
    wchar_t* buf = OpenGap(&gap, from, insertUnits, eo);
    FillSpaces(buf + from, pad);
    // Moves the entries of the lines after the end line and adjusts their offsets. The entries
    // start.y+1 .. start.y+addedLines are written next from the inserted newlines.
    ShiftLineEntries(end.y + 1, lineShift, static_cast<int>(unitDelta),
                     static_cast<int>(charDelta));
    // The inserted text, and the entries of the new lines from its newlines.
    TextScan::CopyAndIndexNewlines(buf + from + pad, p.data, p.units, addedLines, p.units - p.chars,
                                   lineStarts.get() + start.y + 1,
                                   lineCharStarts.get() + start.y + 1, from + pad,
                                   soChar - strip + pad);
    size += static_cast<int>(unitDelta);
    length += static_cast<int>(charDelta);
    // Comes after ShiftLineEntries, which counts its entries from the old lineCount.
    lineCount += lineShift;

    // With newlines the end lies on the last new line, after the characters that follow the last
    // newline.
    CTextLocation newEnd =
        addedLines > 0 ? CTextLocation(p.charsAfterLastNewline + p.endSpaces, start.y + addedLines)
                       : CTextLocation(start.x + p.chars + p.endSpaces, start.y);
    NotifyChanged(start, end, newEnd);
}

// Includes entry lineCount, the end-of-text offset, so lineCount + 1 - from entries move to index
// from + lineShift.
void CText::ShiftLineEntries(int from, int lineShift, int unitDelta, int charDelta) {
    const int n = lineCount + 1 - from;
    TextScan::MoveAndAdd(lineStarts.get() + from + lineShift, lineStarts.get() + from, n,
                         unitDelta);
    TextScan::MoveAndAdd(lineCharStarts.get() + from + lineShift, lineCharStarts.get() + from, n,
                         charDelta);
}

// --- Whole lines -----------------------------------------------------------------

void CText::ReplaceWholeLines(int first, int end, const tlib::TString& lines, int newlines,
                              int chars) {
    const uint32_t units = lines.length;
    // newlines and chars come from the caller and are only checked for range. The text must end
    // with a newline, so it replaces lines first..end-1 wholly.
    if (first < 0 || end <= first || end > lineCount || newlines <= 0 || units == 0 ||
        units > static_cast<uint32_t>(INT_MAX) || chars <= 0 ||
        static_cast<uint32_t>(chars) > units || lines.GetData()[units - 1] != L'\n')
        Fail("CText::ReplaceWholeLines() - Invalid arguments");
    SPreparedText p;
    p.data = lines.GetData();
    p.units = static_cast<int>(units);
    p.chars = chars;
    p.lines = newlines + 1;
    // Ends with a newline: nothing follows its last one.
    p.charsAfterLastNewline = 0;
    // Both ends are at column 0, so no padding or space stripping applies.
    ReplaceMultiLine(CTextLocation(0, first), CTextLocation(0, end), p);
}

int CText::CountNonEmptyLines(int first, int end) const {
    int n = 0;
    for (int y = first; y < end; ++y)
        n += LineUnitStart(y + 1) - LineUnitStart(y) > 1;
    return n;
}

void CText::ReplaceLines(int line, int count, const tlib::TString* lines, int newCount) {
    if (newCount < 0 || (newCount > 0 && !lines))
        Fail("Invalid arguments");
    const int64_t other = static_cast<int64_t>(line) + count;
    if (other < INT_MIN || other > INT_MAX)
        Fail("Invalid arguments");
    const int64_t first64 = std::min<int64_t>(line, other);
    const int64_t last64 = std::max<int64_t>(line, other);
    if (first64 < 0 || last64 > lineCount)
        Fail("CText::ReplaceLines() - Invalid line index");
    if (count == 0 && newCount == 0)
        return;
    const int first = static_cast<int>(first64);
    const int last = static_cast<int>(last64);

    // Every new line is checked before anything changes; each is stored
    // without its trailing spaces and followed by a newline.
    int64_t newUnits = 0;
    int64_t newChars = 0;
    // Each new line is stored as its kept units plus a newline. A surrogate pair is one character.
    // For example, "a😀  " has 5 units, kept 3 and pairs 1, so it stores 4 units and 3 characters.
    for (int k = 0; k < newCount; ++k) {
        const tlib::TString& s = lines[k];
        if (s.length > static_cast<uint32_t>(INT_MAX))
            Fail("Invalid arguments");
        const wchar_t* t = s.GetData();
        const int n = static_cast<int>(s.length);
        int kept = n;
        while (kept > 0 && t[kept - 1] == L' ')
            --kept;
        // The spaces after kept hold no newline: the scan of the rest
        // validates it and finds any newline in one pass.
        TextScan::STextFacts facts;
        if (!TextScan::ScanText(t, kept, &facts) || facts.newlines != 0)
            Fail("CText::ReplaceLines() - Invalid text");
        newUnits += kept + 1;
        newChars += kept - facts.pairs + 1;
    }

    // Written back now, so that a handler reading the old text (which may
    // write back) finds nothing left to move; a line inside the block goes.
    FlushLineBuffer();
    // editedLine is the line the buffer holds.
    if (editedLine >= first && editedLine < last)
        ReleaseLineBuffer();
    const int at = lineStarts[first];
    const int atChar = lineCharStarts[first];
    const int64_t unitDelta = newUnits - (lineStarts[last] - at);
    const int64_t charDelta = newChars - (lineCharStarts[last] - atChar);
    const int lineShift = newCount - (last - first);
    SGap gap;
    PrepareGap(static_cast<int64_t>(size) + unitDelta, &gap);
    GrowLineArrays(static_cast<int64_t>(lineCount) + lineShift);
    BeforeStoredTextChange();

    NotifyStart(CTextLocation(0, first), CTextLocation(0, last));
    wchar_t* buf = OpenGap(&gap, at, newUnits, lineStarts[last]);
    // Entries from last on move to first + newCount. The loop then writes the entries first+1 ..
    // first+newCount.
    ShiftLineEntries(last, lineShift, static_cast<int>(unitDelta), static_cast<int>(charDelta));
    int pos = at;
    int posChar = atChar;
    for (int k = 0; k < newCount; ++k) {
        const wchar_t* t = lines[k].GetData();
        int kept = static_cast<int>(lines[k].length);
        while (kept > 0 && t[kept - 1] == L' ')
            --kept;
        CopyUnits(buf + pos, t, kept);
        buf[pos + kept] = L'\n';
        pos += kept + 1;
        // Counts characters again from the same kept units, so posChar matches newChars.
        posChar += TextScan::CountChars(t, kept) + 1;
        lineStarts[first + k + 1] = pos;
        lineCharStarts[first + k + 1] = posChar;
    }
    size += static_cast<int>(unitDelta);
    length += static_cast<int>(charDelta);
    lineCount += lineShift;
    // The buffered line lies after the block, so its index moves with the block.
    if (editedLine >= last)
        editedLine += lineShift;
    NotifyChanged(CTextLocation(0, first), CTextLocation(0, last),
                  CTextLocation(0, first + newCount));
}

// --- Characters ----------------------------------------------------------------------

bool CText::StartCharEdit(int codePoint, int ip, int line, const char* invalidChar) {
    // A newline would break the line buffer, which holds one line.
    if (codePoint < 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
        codePoint == L'\n')
        Fail(invalidChar);
    // ip + 1 is formed later, so INT_MAX is refused. line == lineCount means typing after the last
    // newline.
    if (line < 0 || line > lineCount || ip < 0 || ip == INT_MAX)
        Fail("Invalid arguments");
    const int width = Width(codePoint);
    // A space at or past the line end stores nothing, so the caller returns without any
    // notification.
    if (codePoint == L' ' && ip >= GetLine(line).length)
        return false;
    if (line == lineCount) {
        FlushLineBuffer();
        // The appended line's buffer will need no allocation.
        LayoutLineBuffer(lineFront, static_cast<int64_t>(ip) + width);
        // The append is a change of its own: it is announced and finished before the character's
        // change.
        AppendLine(ip);
    }
    UseLineBuffer(line);
    return true;
}

// Returns 1 for a unit that is not a surrogate and 2 for a high surrogate followed within size by
// a low one. Any other surrogate fails.
int CText::LineBufferCharUnits(int pos, int size, const char* invalidData) const {
    const wchar_t* cur = LineUnits();
    if (!TextScan::IsSurrogate(cur[pos]))
        return 1;
    if (!TextScan::IsHigh(cur[pos]) || pos + 1 >= size || !TextScan::IsLow(cur[pos + 1]))
        Fail(invalidData);
    return 2;
}

void CText::PutCharAtEnd(int codePoint, int ip, CTextLocation start, CTextLocation end) {
    const int oldSize = GetLineBufferSize();
    // The columns of virtual space are added to the stored unit size. For example, size 4 and
    // length 3 (one pair) with ip 5 gives pos 6.
    const int64_t pos = static_cast<int64_t>(oldSize) + (ip - GetLineBufferLength());
    const int width = Width(codePoint);
    LayoutLineBuffer(lineFront, pos + width);

    NotifyStart(start, end);
    Encode(LineUnits() + pos, codePoint);
    lineBufferSize = static_cast<int>(pos) + width;
    // The character sits at column ip, so the line is now ip + 1 columns long.
    lineBufferLength = ip + 1;
    lineBufferUsed = std::max(lineBufferUsed, lineBufferSize);
    lineBufferDirty = true;
    NotifyChanged(start, end, CTextLocation(ip + 1, start.y));
}

void CText::InsertChar(int codePoint, int ip, int line) {
    if (!StartCharEdit(codePoint, ip, line, "CText::InsertChar() - Invalid character"))
        return;
    const int width = Width(codePoint);
    const CTextLocation at(ip, line);
    const int oldLength = GetLineBufferLength();
    // Past the stored end there is nothing to shift, and the start and end are the same place.
    if (ip >= oldLength) {
        PutCharAtEnd(codePoint, ip, at, at);
        return;
    }
    const int oldSize = GetLineBufferSize();
    const int pos = GetLinePos(ip, line);
    CheckedSize(static_cast<int64_t>(oldSize) + width);
    PrepareLineEdit(pos, pos, width);

    NotifyStart(at, at);
    wchar_t* b = ApplyLineEdit(pos, pos, width);
    Encode(b + pos, codePoint);
    lineBufferSize = oldSize + width;
    lineBufferLength = oldLength + 1;
    lineBufferDirty = true;
    NotifyChanged(at, at, CTextLocation(ip + 1, line));
}

void CText::ReplaceChar(int codePoint, int ip, int line) {
    if (!StartCharEdit(codePoint, ip, line, "CText::ReplaceChar() - Invalid character"))
        return;
    const int width = Width(codePoint);
    const CTextLocation at(ip, line);
    const CTextLocation after(ip + 1, line);
    const int oldLength = GetLineBufferLength();
    // Past the end nothing stored is replaced, but the removed range is still reported as one
    // column.
    if (ip >= oldLength) {
        PutCharAtEnd(codePoint, ip, at, after);
        return;
    }
    const int oldSize = GetLineBufferSize();
    const int pos = GetLinePos(ip, line);
    // The old and new characters may differ in width, 1 or 2 units.
    const int oldWidth =
        LineBufferCharUnits(pos, oldSize, "CText::ReplaceChar() - Invalid text data");
    const int newSize = oldSize - oldWidth + width;
    PrepareLineEdit(pos, pos + oldWidth, width);

    NotifyStart(at, after);
    wchar_t* b = ApplyLineEdit(pos, pos + oldWidth, width);
    Encode(b + pos, codePoint);
    if (codePoint == L' ' && ip == oldLength - 1) {
        // The new last character is a space: the line ends before it and the
        // spaces in front of it.
        SetLineEndBefore(pos + 1, ip + 1);
    } else {
        // The character count is unchanged, so only the unit size moves.
        lineBufferSize = newSize;
    }
    lineBufferDirty = true;
    NotifyChanged(at, after, after);
}

void CText::RemoveChar(int ip, int line) {
    if (line < 0 || line > lineCount || ip < 0)
        Fail("Invalid arguments");
    // After the last newline there is nothing to remove.
    if (line == lineCount)
        return;
    const int oldLength = GetLine(line).length;
    if (ip >= oldLength) {
        // At or past the end, removing joins the next line, except on the last line, whose newline
        // ends the text.
        if (line < lineCount - 1)
            JoinLine(ip, line);
        return;
    }
    UseLineBuffer(line);
    const int oldSize = GetLineBufferSize();
    const int pos = GetLinePos(ip, line);
    const int width = LineBufferCharUnits(pos, oldSize, "CText::RemoveChar() - Invalid text data");
    const CTextLocation at(ip, line);
    const CTextLocation after(ip + 1, line);

    NotifyStart(at, after);
    ApplyLineEdit(pos, pos + width, 0);
    // The removed character was the last one on the line.
    if (ip == oldLength - 1) {
        // The line now ends before the removed character and the spaces in
        // front of it.
        SetLineEndBefore(pos, ip);
    } else {
        lineBufferSize = oldSize - width;
        lineBufferLength = oldLength - 1;
    }
    lineBufferDirty = true;
    NotifyChanged(at, after, at);
}

void CText::SplitLine(int ip, int line) {
    // Static, so its address stays valid for the TString built from it. The split goes through
    // Replace and its checks.
    static const wchar_t newline = L'\n';
    Replace(CTextLocation(ip, line), CTextLocation(ip, line), tlib::TString(1u, &newline));
}

void CText::JoinLine(int ip, int line) {
    if (line < 0 || line >= lineCount)
        Fail("Invalid arguments");
    // Removes from column ip to the start of the next line, the newline included. Padding to ip
    // happens in ReplaceMultiLine.
    Replace(CTextLocation(ip, line), CTextLocation(0, line + 1), tlib::TString());
}

// Adds one empty line at the end: one newline unit, with the new end entry for lineCount pointing
// past it. All growth comes before NotifyStart.
void CText::AppendLine(int ip) {
    GrowBuffer(static_cast<int64_t>(size) + 1);
    GrowLineArrays(static_cast<int64_t>(lineCount) + 1);
    BeforeStoredTextChange();
    const int oldCount = lineCount;
    NotifyStart(CTextLocation(ip, oldCount), CTextLocation(ip, oldCount));
    buffer[size] = L'\n';
    ++size;
    ++length;
    ++lineCount;
    lineStarts[lineCount] = size;
    lineCharStarts[lineCount] = length;
    NotifyChanged(CTextLocation(ip, oldCount), CTextLocation(ip, oldCount),
                  CTextLocation(0, lineCount));
}

} // namespace Inkwell
