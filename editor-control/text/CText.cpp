// CText: construction, growth, the line buffer and the read accessors. The
// edits are in CTextEdits.cpp, the block reader in CTextSource.cpp.
#include "CText.h"

#include "CTextCommon.h"
#include "CTextIndexer.h"
#include "TextScan.h"
#include "base/Utf16.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace Inkwell {

using namespace TextCommon;

// Builds the empty text: lineCount 0 and one start entry of 0, the start of the end line (line ==
// lineCount), which GetBufferLine reads. The line buffer starts as all spaces, because
// GetLineBufferInfo and ClearLineBufferFrom rely on every unit past the used ones being a space.
CText::CText(ITextEventHandler* handler)
    : handler(handler), fence(nullptr), capacity(kBufferStep), size(0), length(0), editedLine(-1),
      lineBufferCapacity(kLineBufferStep), lineFront(0), lineBufferSize(0), lineBufferLength(0),
      lineEnd(0), lineEndChars(0), lineBufferUsed(0), storedLineSize(0), storedLineLength(0),
      lineBufferDirty(false), lineCount(0), lineCapacity(kLineStep), readState(0), changeCount(0) {
    buffer.reset(new wchar_t[capacity]);
    lineStarts.reset(new int[lineCapacity]);
    lineCharStarts.reset(new int[lineCapacity]);
    lineBuffer.reset(new wchar_t[lineBufferCapacity]);
    FillSpaces(lineBuffer.get(), lineBufferCapacity);
    lineStarts[0] = 0;
    lineCharStarts[0] = 0;
}

CText::CText(ITextEventHandler* handler, const wchar_t* data, int units, bool* stripped)
    : CText(handler) {
    // A non-empty text must end in L'\n'. An empty one is accepted and keeps the empty state built
    // above.
    if (units < 0 || (units > 0 && (!data || data[units - 1] != L'\n')))
        Fail("CText::CText() - Invalid text buffer");
    if (units == 0) {
        if (stripped)
            *stripped = false;
        return;
    }
    // Exactly the next multiple of 16384 above the text: a loaded document
    // gets no more headroom than that.
    int newCapacity = CheckedSize(StepAbove(units, kBufferStep));
    std::unique_ptr<wchar_t[]> newBuffer(new wchar_t[newCapacity]);
    // The indexer reads data and writes its units into newBuffer, which becomes the stored text.
    Build(data, units, std::move(newBuffer), newCapacity, stripped);
}

CText::CText(ITextEventHandler* handler, std::unique_ptr<wchar_t[]> adopted, int units,
             int bufferCapacity, bool* stripped)
    : CText(handler) {
    // The adopted buffer must hold at least units units and, if non-empty, end in L'\n'.
    if (units < 0 || bufferCapacity < units ||
        (units > 0 && (!adopted || adopted[units - 1] != L'\n')))
        Fail("CText::CText() - Invalid text buffer");
    if (units == 0) {
        if (stripped)
            *stripped = false;
        return;
    }
    // Taken before the call: the order in which the arguments are evaluated is unspecified, and
    // once adopted is moved into Build's parameter its get() is null. The indexer then reads and
    // writes the same buffer.
    const wchar_t* data = adopted.get();
    Build(data, units, std::move(adopted), bufferCapacity, stripped);
}

void CText::Build(const wchar_t* data, int units, std::unique_ptr<wchar_t[]> newBuffer,
                  int newCapacity, bool* stripped) {
    // Sizes the line arrays from an estimate of the newlines, plus one entry for the end line's
    // start, rounded up to a multiple of kLineStep.
    int lineEntries = CheckedSize(
        StepAbove(static_cast<int64_t>(TextScan::EstimateNewlines(data, units)) + 1, kLineStep));
    std::unique_ptr<int[]> newStarts(new int[lineEntries]);
    std::unique_ptr<int[]> newCharStarts(new int[lineEntries]);
    newStarts[0] = 0;
    newCharStarts[0] = 0;
    CTextIndexer indexer(data, units, newBuffer.get());
    for (;;) {
        // Run fills the arrays until it finishes, meets invalid data, or runs out of entries. In
        // the last case the loop enlarges the arrays and calls Run again.
        CTextIndexer::EResult result =
            indexer.Run(newStarts.get(), newCharStarts.get(), lineEntries);
        if (result == CTextIndexer::kDone)
            break;
        if (result == CTextIndexer::kInvalid)
            Fail("CText::CText() - Invalid text data");
        // The estimate was short: larger arrays, keeping the entries so far.
        int more = CheckedSize(
            StepAbove(static_cast<int64_t>(lineEntries) + lineEntries / 4 + 1, kLineStep));
        std::unique_ptr<int[]> starts(new int[more]);
        std::unique_ptr<int[]> charStarts(new int[more]);
        // The starts of the lines found so far, plus the entry after them.
        size_t used = static_cast<size_t>(indexer.Lines()) + 1;
        std::memcpy(starts.get(), newStarts.get(), used * sizeof(int));
        std::memcpy(charStarts.get(), newCharStarts.get(), used * sizeof(int));
        newStarts = std::move(starts);
        newCharStarts = std::move(charStarts);
        lineEntries = more;
    }
    // Members change only after indexing succeeded. A Fail above leaves the empty text of the
    // delegated constructor, and since that constructor completed, its destructor runs.
    buffer = std::move(newBuffer);
    lineStarts = std::move(newStarts);
    lineCharStarts = std::move(newCharStarts);
    capacity = newCapacity;
    lineCapacity = lineEntries;
    size = indexer.Size();
    // Each surrogate pair is two units but one character. For example, 10 units holding 2 pairs
    // are 8 characters.
    length = indexer.Size() - indexer.Pairs();
    lineCount = indexer.Lines();
    if (stripped)
        *stripped = indexer.Stripped();
}

CText::~CText() {
    if (fence) {
        try {
            // Exceptions are swallowed because a destructor that throws would end the program.
            fence->BeforeStoredTextChange();
        } catch (...) {
        }
    }
}

// --- Notifications ---------------------------------------------------------

void CText::BeforeStoredTextChange() {
    // Every path that moves or rewrites the stored units calls this first.
    if (fence)
        fence->BeforeStoredTextChange();
}

void CText::NotifyStart(CTextLocation start, CTextLocation end) {
    if (handler)
        handler->TextChangeStart(start, end);
}

void CText::NotifyChanged(CTextLocation start, CTextLocation oldEnd, CTextLocation newEnd) {
    // Counts every change, whether or not a handler is set.
    ++changeCount;
    if (handler)
        handler->TextChanged(start, oldEnd, newEnd);
}

// --- Growth ------------------------------------------------------------------

int CText::GrownCapacity(int64_t units) const {
    // Geometric headroom keeps a run of edits from copying the whole text
    // every 16384 units; the capacity stays a multiple of 16384.
    return CheckedSize(
        StepAbove(std::max(units, static_cast<int64_t>(capacity) + capacity / 8), kBufferStep));
}

void CText::GrowBuffer(int64_t units) {
    // Strictly greater: a request equal to the capacity still grows the buffer.
    if (capacity > units)
        return;
    int newCapacity = GrownCapacity(units);
    // The new array is allocated before the fence is notified, so a failed allocation leaves both
    // the buffer and the fence untouched.
    std::unique_ptr<wchar_t[]> newBuffer(new wchar_t[newCapacity]);
    BeforeStoredTextChange();
    std::memcpy(newBuffer.get(), buffer.get(), static_cast<size_t>(size) * sizeof(wchar_t));
    buffer = std::move(newBuffer);
    capacity = newCapacity;
}

void CText::PrepareGap(int64_t newSize, SGap* gap) {
    // Only allocates, and leaves the stored text as it is. When the capacity suffices, gap->buffer
    // stays empty and OpenGap then works in place.
    if (capacity > newSize)
        return;
    gap->capacity = GrownCapacity(newSize);
    gap->buffer.reset(new wchar_t[gap->capacity]);
}

// Replaces units [from, tailFrom) with insertUnits units of room and returns the buffer, in which
// the caller writes at from. The fence is not notified and size is left unchanged. Example in
// place: size 100, from 10, tailFrom 15, insertUnits 8 move the 85 tail units from 15 to 18.
wchar_t* CText::OpenGap(SGap* gap, int from, int64_t insertUnits, int tailFrom) {
    wchar_t* buf = buffer.get();
    const size_t tailBytes = static_cast<size_t>(size - tailFrom) * sizeof(wchar_t);
    if (gap->buffer) {
        wchar_t* to = gap->buffer.get();
        // Into the array prepared by PrepareGap: the head and tail are copied, and the gap itself
        // is left unwritten.
        std::memcpy(to, buf, static_cast<size_t>(from) * sizeof(wchar_t));
        std::memcpy(to + from + insertUnits, buf + tailFrom, tailBytes);
        buffer = std::move(gap->buffer);
        capacity = gap->capacity;
        return to;
    }
    // Nothing moves when the room equals what it replaces.
    if (from + insertUnits != tailFrom)
        std::memmove(buf + from + insertUnits, buf + tailFrom, tailBytes);
    return buf;
}

void CText::GrowLineArrays(int64_t lines) {
    // The arrays hold lines + 1 entries: each line's start plus the end line's start.
    if (lineCapacity > lines + 1)
        return;
    int newCapacity = CheckedSize(StepAbove(
        std::max(lines + 1, static_cast<int64_t>(lineCapacity) + lineCapacity / 8), kLineStep));
    std::unique_ptr<int[]> newStarts(new int[newCapacity]);
    std::unique_ptr<int[]> newCharStarts(new int[newCapacity]);
    size_t used = static_cast<size_t>(lineCount) + 1;
    std::memcpy(newStarts.get(), lineStarts.get(), used * sizeof(int));
    std::memcpy(newCharStarts.get(), lineCharStarts.get(), used * sizeof(int));
    lineStarts = std::move(newStarts);
    lineCharStarts = std::move(newCharStarts);
    lineCapacity = newCapacity;
}

// --- The line buffer -----------------------------------------------------------

void CText::LayoutLineBuffer(int64_t front, int64_t room) {
    // Puts the used units at offset front, with capacity for at least front + max(room, used)
    // units. Every unit outside the used ones stays a space.
    const int used = lineBufferUsed;
    const int64_t needed = front + std::max<int64_t>(room, used);
    if (needed > lineBufferCapacity) {
        int newCapacity = CheckedSize(StepAbove(
            std::max(needed, static_cast<int64_t>(lineBufferCapacity) + lineBufferCapacity / 8),
            kLineBufferStep));
        std::unique_ptr<wchar_t[]> newLine(new wchar_t[newCapacity]);
        const int at = static_cast<int>(front);
        FillSpaces(newLine.get(), at);
        std::memcpy(newLine.get() + at, LineUnits(), static_cast<size_t>(used) * sizeof(wchar_t));
        FillSpaces(newLine.get() + at + used, newCapacity - at - used);
        lineBuffer = std::move(newLine);
        lineBufferCapacity = newCapacity;
        lineFront = at;
        return;
    }
    if (front == lineFront)
        return;
    wchar_t* from = LineUnits();
    wchar_t* to = lineBuffer.get() + front;
    std::memmove(to, from, static_cast<size_t>(used) * sizeof(wchar_t));
    // What the move left behind, outside the units' new place, is spaces again.
    if (to > from) {
        // Moving right: the vacated head is min(distance, used) units. For example, 3 units moved
        // from 0 to 5 leave 0..2, and 10 units leave 0..4.
        FillSpaces(from, static_cast<int>(std::min<int64_t>(to - from, used)));
    } else {
        // Moving left: the old place past the new end is cleared. For example, 5 units moved from
        // 4 to 2 end at 7, so 7..8 become spaces.
        wchar_t* keep = std::max(to + used, from);
        FillSpaces(keep, static_cast<int>(from + used - keep));
    }
    lineFront = static_cast<int>(front);
}

// Makes room for replacing [from, to) with insert units. Only growth needs room. When fewer units
// lie before the change than after it, the front part moves into room in front, as ApplyLineEdit
// expects; otherwise the tail moves into room at the back.
void CText::PrepareLineEdit(int from, int to, int64_t insert) {
    const int lineSize = GetLineBufferSize();
    const int64_t delta = insert - (to - from);
    if (delta <= 0)
        return;
    if (from < lineSize - to) {
        if (lineFront >= delta)
            return; // the units before the change move into the room in front
        if (lineSize - to >= kFrontRoomLine) {
            // A long line edited near its start: room in front in proportion
            // to the line, so that a run of such edits moves few units.
            const int64_t front =
                StepAbove(std::max<int64_t>(delta, lineSize / 8), kLineBufferStep);
            LayoutLineBuffer(front, lineSize + delta);
            return;
        }
    }
    LayoutLineBuffer(lineFront, lineSize + delta);
}

// Moves the units for the edit whose room PrepareLineEdit made, and returns the line's new start;
// the caller writes insert units at from. It takes the same front-or-back choice as
// PrepareLineEdit.
wchar_t* CText::ApplyLineEdit(int from, int to, int insert) {
    const int lineSize = GetLineBufferSize();
    const int delta = insert - (to - from);
    wchar_t* line = LineUnits();
    if (delta == 0)
        return line;
    if (from < lineSize - to && (delta < 0 || lineFront >= delta)) {
        // The units before the change move by -delta; the line's end stays.
        wchar_t* moved = line - delta;
        std::memmove(moved, line, static_cast<size_t>(from) * sizeof(wchar_t));
        if (delta < 0)
            FillSpaces(line, -delta);
        lineFront -= delta;
        lineBufferUsed += delta;
        return moved;
    }
    std::memmove(line + to + delta, line + to,
                 static_cast<size_t>(lineSize - to) * sizeof(wchar_t));
    // Shrinking at the back turns the last -delta units into spaces. Growing extends the used
    // count to the new size.
    if (delta < 0)
        FillSpaces(line + lineSize + delta, -delta);
    else
        lineBufferUsed = std::max(lineBufferUsed, lineSize + delta);
    return line;
}

// Marks size and length unknown (-1). The next getter recomputes them in GetLineBufferInfo from
// lineEnd and lineEndChars.
void CText::SetLineEndBefore(int end, int chars) {
    lineEnd = end;
    lineEndChars = chars;
    lineBufferSize = -1;
    lineBufferLength = -1;
}

void CText::ClearLineBufferFrom(int pos) {
    if (pos < lineBufferUsed) {
        FillSpaces(LineUnits() + pos, lineBufferUsed - pos);
        lineBufferUsed = pos;
    }
}

void CText::LoadLineBuffer(int line) {
    // The current line is flushed before its buffer is reused. The flush may reallocate the stored
    // text, so the new line's pointer is fetched only afterwards.
    FlushLineBuffer();
    ReleaseLineBuffer();
    const wchar_t* text = GetBufferLine(line);
    int units = GetBufferLineSize(line);
    int chars = GetBufferLineLength(line);
    // Clears what the previous line left behind before the new one is copied.
    ClearLineBufferFrom(0);
    lineFront = 0;
    // A long line gets room on both sides: edits near either of its ends
    // then move few units from the first one on.
    const int64_t room = units >= kFrontRoomLine ? StepAbove(units / 8, kLineBufferStep) : 0;
    LayoutLineBuffer(room, units + room);
    std::memcpy(LineUnits(), text, static_cast<size_t>(units) * sizeof(wchar_t));
    lineBufferUsed = units;
    editedLine = line;
    lineBufferSize = storedLineSize = units;
    lineBufferLength = storedLineLength = chars;
    lineBufferDirty = false;
}

void CText::UseLineBuffer(int line) {
    if (editedLine != line)
        LoadLineBuffer(line);
}

void CText::ReleaseLineBuffer() {
    // An edit not yet flushed is dropped here; LoadLineBuffer flushes first.
    editedLine = -1;
    lineBufferDirty = false;
}

void CText::FlushLineBuffer() {
    // Writes the edited line back into the stored text and shifts what follows it.
    if (editedLine < 0 || !lineBufferDirty)
        return;
    int newSize = GetLineBufferSize();
    int newLength = GetLineBufferLength();
    int diff = newSize - storedLineSize;
    int charDiff = newLength - storedLineLength;
    GrowBuffer(static_cast<int64_t>(size) + diff);
    BeforeStoredTextChange();
    wchar_t* buf = buffer.get();
    int start = lineStarts[editedLine];
    // The old line's newline: it and everything after it move by diff. For example, a line grown
    // from 5 to 8 units moves the tail by 3.
    int newline = start + storedLineSize;
    if (diff != 0)
        std::memmove(buf + newline + diff, buf + newline,
                     static_cast<size_t>(size - newline) * sizeof(wchar_t));
    std::memcpy(buf + start, LineUnits(), static_cast<size_t>(newSize) * sizeof(wchar_t));
    int* starts = lineStarts.get() + editedLine + 1;
    int* charStarts = lineCharStarts.get() + editedLine + 1;
    // Entries editedLine+1 through lineCount, lineCount - editedLine in all, move by the line's
    // change in units and in characters.
    TextScan::MoveAndAdd(starts, starts, lineCount - editedLine, diff);
    TextScan::MoveAndAdd(charStarts, charStarts, lineCount - editedLine, charDiff);
    size += diff;
    length += charDiff;
    storedLineSize = newSize;
    storedLineLength = newLength;
    lineBufferDirty = false;
}

void CText::GetLineBufferInfo() const {
    // Everything from lineEnd on is spaces; so are the units just before it
    // that the line no longer keeps.
    const wchar_t* p = LineUnits();
    // Trailing spaces are taken off. Example: lineEnd 10, lineEndChars 9 and spaces at units 8 and
    // 9 give size 8 and length 7.
    int k = lineEnd;
    while (k > 0 && p[k - 1] == L' ')
        --k;
    lineBufferSize = k;
    lineBufferLength = lineEndChars - (lineEnd - k);
    lineBufferUsed = k;
}

int CText::GetLineBufferSize() const {
    // Only valid while a line is loaded into the line buffer.
    if (editedLine < 0)
        Fail("CText::GetLineBufferSize() - Line Buffer not available");
    if (lineBufferSize < 0)
        GetLineBufferInfo();
    return lineBufferSize;
}

int CText::GetLineBufferLength() const {
    if (editedLine < 0)
        Fail("CText::GetLineBufferLength() - Line Buffer not available");
    if (lineBufferLength < 0)
        GetLineBufferInfo();
    return lineBufferLength;
}

// --- The stored text -----------------------------------------------------------

const wchar_t* CText::GetBufferLine(int line) const {
    // line == lineCount is the end line; its pointer is the end of the stored text.
    if (line < 0 || line > lineCount)
        Fail("CText::GetBufferLine() - Index out of range");
    return buffer.get() + lineStarts[line];
}

int CText::GetBufferLineSize(int line) const {
    if (line < 0 || line > lineCount)
        Fail("CText::GetBufferLineSize() - Invalid line index");
    // The stored size excludes the line's newline, hence the -1.
    return line == lineCount ? 0 : lineStarts[line + 1] - lineStarts[line] - 1;
}

int CText::GetBufferLineLength(int line) const {
    if (line < 0 || line > lineCount)
        Fail("CText::GetBufferLineLength() - Invalid line index");
    return line == lineCount ? 0 : lineCharStarts[line + 1] - lineCharStarts[line] - 1;
}

CText::SLine CText::GetLine(int line) const {
    // The edited line comes from the line buffer. Other lines come from the stored text, whose
    // units an unflushed edit has not moved.
    if (line == editedLine)
        return SLine{LineUnits(), GetLineBufferSize(), GetLineBufferLength()};
    if (line == lineCount)
        return SLine{nullptr, 0, 0};
    return SLine{buffer.get() + lineStarts[line], lineStarts[line + 1] - lineStarts[line] - 1,
                 lineCharStarts[line + 1] - lineCharStarts[line] - 1};
}

int CText::LineCharDelta() const {
    return editedLine < 0 ? 0 : GetLineBufferLength() - storedLineLength;
}

int CText::LineUnitDelta() const {
    return editedLine < 0 ? 0 : GetLineBufferSize() - storedLineSize;
}

int CText::LineCharStart(int line) const {
    // Lines after the edited one start later by the line's unflushed change. For example, a line
    // grown from 5 to 8 characters moves later lines by 3 until it is flushed.
    return lineCharStarts[line] + (editedLine >= 0 && line > editedLine ? LineCharDelta() : 0);
}

int CText::LineUnitStart(int line) const {
    return lineStarts[line] + (editedLine >= 0 && line > editedLine ? LineUnitDelta() : 0);
}

// --- Reading -------------------------------------------------------------------

const wchar_t* CText::GetBuffer() {
    FlushLineBuffer();
    return buffer.get();
}

int CText::GetTextSize() const {
    return size + LineUnitDelta();
}

int CText::GetTextLength() const {
    return length + LineCharDelta();
}

const wchar_t* CText::GetLineText(int line) const {
    if (line < 0 || line > lineCount)
        Fail("CText::GetLineText() - Invalid line index");
    return GetLine(line).text;
}

int CText::GetLineTextSize(int line) const {
    if (line < 0 || line > lineCount)
        Fail("CText::GetLineTextSize() - Invalid line index");
    return GetLine(line).size;
}

int CText::GetLineTextLength(int line) const {
    if (line < 0 || line > lineCount)
        Fail("CText::GetLineTextLength() - Invalid line index");
    return GetLine(line).length;
}

int CText::GetChar(int ip, int line) const {
    if (line < 0 || line > lineCount || ip < 0)
        Fail("CText::GetChar() - Invalid location");
    SLine l = GetLine(line);
    if (ip >= l.length)
        Fail("CText::GetChar() - Invalid location");
    // Lines without pairs (size == length) index units directly.
    int pos = l.size == l.length ? ip : TextScan::UnitsOfChars(l.text, ip);
    unsigned u = l.text[pos];
    if (!TextScan::IsSurrogate(u))
        return static_cast<int>(u);
    if (!TextScan::IsHigh(u) || pos + 1 >= l.size || !TextScan::IsLow(l.text[pos + 1]))
        Fail("CText::GetChar() - Invalid text data");
    // Example: the pair D83D DE00 gives ((0x3D << 10) | 0x200) + 0x10000 = 0x1F600.
    return static_cast<int>((((u & 0x3FF) << 10) | (l.text[pos + 1] & 0x3FFu)) + 0x10000);
}

int CText::GetCharOrSpace(int ip, int line) const {
    // Positions past the line's end are virtual space.
    if (ip >= GetLineTextLength(line))
        return L' ';
    return GetChar(ip, line);
}

int CText::PosFromIndex(const wchar_t* line, int index) {
    if (index < 0)
        Fail("CText::PosFromIndex() - Index out of range");
    if (!line)
        return index; // the end line: virtual space only
    // The caller knows the line holds index characters: no bound but that.
    const int pos = tlib::UnitOfCodePoint(line, INT_MAX, index);
    if (pos < 0)
        Fail("CText::PosFromIndex() - Invalid string data");
    return pos;
}

int CText::GetLinePos(int ip, int line) const {
    if (line < 0 || line > lineCount || ip < 0)
        Fail("CText::GetLinePos() - Invalid location");
    SLine l = GetLine(line);
    // Past the end each virtual character is one unit. Example: size 6, length 5 and ip 7 give 6 +
    // 2 = 8.
    if (ip >= l.length)
        return l.size + (ip - l.length);
    return l.size == l.length ? ip : TextScan::UnitsOfChars(l.text, ip);
}

int CText::GetIndex(int ip, int line) const {
    if (line < 0 || line > lineCount)
        Fail("CText::GetIndex() - Invalid line index");
    // ip may equal the length, the position just after the last character.
    if (ip < 0 || ip > GetLine(line).length)
        Fail("CText::GetIndex() - Invalid insert point");
    return LineCharStart(line) + ip;
}

// Finds mid with starts[mid] <= value < starts[mid + 1], or returns -1. Because it reads
// starts[mid + 1], hi must stay below lineCount. A value at a line's newline is still less than
// the next start, so it belongs to that line.
int CText::SearchLine(const int* starts, int value, int lo, int hi) {
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (value < starts[mid])
            hi = mid - 1;
        else if (value >= starts[mid + 1])
            lo = mid + 1;
        else
            return mid;
    }
    return -1;
}

int CText::FindLine(int value, bool inUnits) const {
    const int* starts = inUnits ? lineStarts.get() : lineCharStarts.get();
    int lo = 0;
    int hi = lineCount - 1;
    // Starts before the edited line are still valid. The edited line covers begin..begin+extent,
    // its newline included. Values past it are mapped back into stored coordinates. Example: begin
    // 100, stored size 10 and current size 14 give delta 4, so 115 is searched as 111, the next
    // line's stored start.
    if (editedLine >= 0) {
        int begin = starts[editedLine];
        int extent = inUnits ? GetLineBufferSize() : GetLineBufferLength();
        if (value >= begin && value <= begin + extent)
            return editedLine;
        if (value > begin + extent) {
            value -= inUnits ? LineUnitDelta() : LineCharDelta();
            lo = editedLine + 1;
        } else {
            hi = editedLine - 1;
        }
    }
    return SearchLine(starts, value, lo, hi);
}

int CText::LineFromIndex(int index) const {
    int total = GetTextLength();
    if (index < 0 || index > total)
        Fail("CText::LineFromIndex() - Invalid index");
    // The index just past the text is the end line.
    if (index == total)
        return lineCount;
    int line = FindLine(index, false);
    if (line < 0)
        Fail("CText::LineFromIndex() - wtf?");
    return line;
}

CTextLocation CText::LocationFromIndex(int index) const {
    int y = LineFromIndex(index);
    // The end line has no characters, so its only location is x 0.
    if (y == lineCount)
        return CTextLocation(0, y);
    return CTextLocation(index - LineCharStart(y), y);
}

void CText::LocationFromIndex(int index, int* x, int* y) const {
    CTextLocation loc = LocationFromIndex(index);
    *x = loc.x;
    *y = loc.y;
}

CTextLocation CText::LocationAdd(CTextLocation loc, int n) const {
    if (loc.y < 0 || loc.y > lineCount || loc.x < 0)
        Fail("CText::LocationAdd() - Invalid location");
    if (n < 0)
        Fail("CText::LocationAdd() - Invalid length");
    if (n == 0)
        return loc;
    // A location in virtual space counts from the line's end. The newline is one character.
    // Example: length 5, x 9 and n 3 give the line's start + 8, which is x 2 on the next line.
    int x0 = std::min(loc.x, GetLine(loc.y).length);
    int64_t target = static_cast<int64_t>(LineCharStart(loc.y)) + x0 + n;
    if (target > GetTextLength())
        Fail("CText::LocationAdd() - Invalid length");
    return LocationFromIndex(static_cast<int>(target));
}

int CText::UnitFromIndex(int index) const {
    if (index < 0 || index > GetTextLength())
        Fail("CText::UnitFromIndex() - Invalid index");
    CTextLocation loc = LocationFromIndex(index);
    return LineUnitStart(loc.y) + GetLinePos(loc.x, loc.y);
}

int CText::IndexFromUnit(int unit) const {
    int total = GetTextSize();
    if (unit < 0 || unit > total)
        Fail("CText::IndexFromUnit() - Invalid unit offset");
    if (unit == total)
        return GetTextLength();
    int line = FindLine(unit, true);
    if (line < 0)
        Fail("CText::IndexFromUnit() - Invalid unit offset");
    SLine l = GetLine(line);
    int offset = unit - LineUnitStart(line);
    int chars = offset;
    // Only lines with pairs need counting.
    if (l.size != l.length) {
        int within = std::min(offset, l.size);
        chars = TextScan::CountChars(l.text, within) + (offset - within);
        if (within > 0 && within == offset && TextScan::IsHigh(l.text[within - 1]))
            --chars; // inside a pair: the pair's own index
    }
    return LineCharStart(line) + chars;
}

tlib::TString CText::CopyRange(CTextLocation start, CTextLocation end, int* outLength) {
    if (end < start || start.y < 0 || start.y > lineCount || end.y < 0 || end.y > lineCount ||
        start.x < 0 || end.x < 0)
        Fail("Invalid arguments");
    int chars = 0;
    tlib::TString result;
    if (start == end) {
        // nothing
    } else if (start.y == end.y) {
        SLine l = GetLine(start.y);
        chars = end.x - start.x;
        if (start.x >= l.length) {
            result = tlib::TString(static_cast<int32_t>(L' '), chars);
        } else {
            int from = GetLinePos(start.x, start.y);
            int to = GetLinePos(std::min(end.x, l.length), start.y);
            result = tlib::TString(static_cast<uint32_t>(to - from), l.text + from);
            if (end.x > l.length)
                result += tlib::TString(static_cast<int32_t>(L' '), end.x - l.length);
        }
    } else {
        // Several lines are copied straight from the stored text, so an edited line among them is
        // flushed first.
        if (editedLine >= start.y && editedLine <= end.y)
            FlushLineBuffer();
        int startLength = GetLine(start.y).length;
        int endLength = GetLine(end.y).length;
        int sx = std::min(start.x, startLength);
        int ex = std::min(end.x, endLength);
        // The count includes end.x's virtual space but not start.x's, since sx is clamped to the
        // line.
        chars = (LineCharStart(end.y) + end.x) - (LineCharStart(start.y) + sx);
        // The lines start.y..end.y are not the edited line, or it is clean:
        // the stored text holds them.
        int from = lineStarts[start.y] + GetLinePos(sx, start.y);
        int to = lineStarts[end.y] + GetLinePos(ex, end.y);
        result = tlib::TString(static_cast<uint32_t>(to - from), buffer.get() + from);
        if (end.x > endLength)
            result += tlib::TString(static_cast<int32_t>(L' '), end.x - endLength);
    }
    if (outLength)
        *outLength = chars;
    return result;
}

} // namespace Inkwell
