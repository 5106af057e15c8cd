// CText: the editor's document model. One UTF-16 text in a single contiguous
// buffer (the stored text), an index of its lines, and a one-line edit buffer
// in which typing happens without moving the rest of the text.
//
// The text keeps three rules at all times:
// - it is empty or ends with a newline (U+000A, the only newline). The number
//   of lines is the number of newlines; the position after the final newline
//   is the end line (index GetLineCount()), always empty and addressable;
// - no line ends with spaces (U+0020). Positions beyond a line's end (virtual
//   space) are valid: reading there yields spaces, typing there fills the gap;
// - it is valid UTF-16.
//
// Units are UTF-16 code units; characters are code points. Insert points and
// text indexes count characters; sizes and ISource blocks count units.
//
// The edited line. The character operations and single-line replacements
// work in the line buffer, which holds one line (the edited line) followed by
// spaces up to its capacity. While the line differs from its stored copy the
// stored text is stale for that line only: every later line keeps its stored
// position and the accessors correct by the difference. The line is written
// back (flushed) when another line is loaded, when the whole buffer is asked
// for, and before edits that span lines.
//
// Pointers handed out (GetBuffer, GetLineText, ReadData blocks) stay valid
// until the next change of the text; a flush counts as a change of the stored
// text.
//
// Every change is announced to the ITextEventHandler before and after. A set
// ITextFence is called before the stored text is written, moved or freed.
// CText is used from one thread; the fence is how readers on other threads
// are kept out of the way.
//
// Failures are fw::Exception with 8-bit texts, thrown before the text has
// changed; a failed allocation leaves the text as it was (std::bad_alloc,
// also for a text that would exceed 2^31 - 1 units). An exception from
// TextChangeStart leaves the text unchanged; one from TextChanged passes on
// after the change.
#pragma once

#include "CTextLocation.h"
#include "ITextEventHandler.h"
#include "ITextFence.h"

#include "base/ISource.h"
#include "base/TString.h"

#include <cstdint>
#include <memory>

namespace Inkwell {

struct SPreparedText;

class CText : public Flow::ISource {
public:
    // An empty text.
    explicit CText(ITextEventHandler* handler);
    // A copy of units units of data, which must be empty or end with a
    // newline. Spaces before newlines are removed; *stripped (if not null)
    // tells whether any were.
    CText(ITextEventHandler* handler, const wchar_t* data, int units, bool* stripped);
    // The same text built in the caller's buffer, which the text adopts
    // (even when it throws): buffer holds units units in an array of
    // bufferCapacity (>= units) allocated with new[]. No second copy of the
    // text ever exists, so a text of more than half the free address space
    // can be loaded.
    CText(ITextEventHandler* handler, std::unique_ptr<wchar_t[]> buffer, int units,
          int bufferCapacity, bool* stripped);
    ~CText();
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    ITextEventHandler* GetEventHandler() const { return handler; }
    void SetEventHandler(ITextEventHandler* h) { handler = h; }
    // The fence must stay alive while it is set; SetFence(nullptr) removes it.
    ITextFence* GetFence() const { return fence; }
    void SetFence(ITextFence* f) { fence = f; }

    // --- Reading ---------------------------------------------------------

    // Writes the edited line back and returns the stored text (GetTextSize()
    // units, not NUL-terminated); valid until the next change.
    const wchar_t* GetBuffer();
    int GetTextSize() const;   // units
    int GetTextLength() const; // characters
    // Number of newlines; also the index of the end line.
    int GetLineCount() const { return lineCount; }
    // Counts the changes of the text (every change announced to the handler;
    // wraps around): a reader that keeps what it learned about the text can
    // tell whether the text has changed since.
    unsigned GetChangeCount() const { return changeCount; }

    // The units of a line (the line buffer for the edited line, followed by
    // spaces), null for the end line.
    const wchar_t* GetLineText(int line) const;
    int GetLineTextSize(int line) const;   // units, without the newline
    int GetLineTextLength(int line) const; // characters, without the newline
    // The code point at insert point ip (ip < the line's length).
    int GetChar(int ip, int line) const;
    // A space at or beyond the line's end, else GetChar.
    int GetCharOrSpace(int ip, int line) const;
    // Units that the first index characters of line occupy (walks the units).
    static int PosFromIndex(const wchar_t* line, int index);
    // Unit offset of insert point ip within line: constant time for a line
    // without surrogate pairs; one unit per character of virtual space.
    int GetLinePos(int ip, int line) const;

    // Text index (characters from the start, a newline counting as one) of
    // insert point ip of line; 0 <= ip <= the line's length.
    int GetIndex(int ip, int line) const;
    int LineFromIndex(int index) const;
    void LocationFromIndex(int index, int* x, int* y) const;
    CTextLocation LocationFromIndex(int index) const;
    // The location length characters after loc (virtual space before loc is
    // ignored; a newline counts as one character).
    CTextLocation LocationAdd(CTextLocation loc, int length) const;
    // Conversions between text indexes (characters) and unit offsets in the
    // current text (the text GetBuffer returns). An offset inside a surrogate
    // pair gives the index of that pair.
    int UnitFromIndex(int index) const;
    int IndexFromUnit(int unit) const;
    // The text between start and end, virtual space read as spaces; *length
    // (if not null) receives its length in characters. Writes the edited line
    // back when the range spans lines.
    tlib::TString CopyRange(CTextLocation start, CTextLocation end, int* length);

    // --- Editing ---------------------------------------------------------

    // Replaces the text between start and end. Spaces that would end a line
    // are not stored; the end of the text may only be reached by a text that
    // keeps it newline-terminated.
    void Replace(CTextLocation start, CTextLocation end, const tlib::TString& text);
    // Replaces count whole lines from line (a negative count: the -count
    // lines before line) by newCount lines, each given without its newline.
    void ReplaceLines(int line, int count, const tlib::TString* lines, int newCount);
    void InsertLine(int line, const tlib::TString& text) { ReplaceLines(line, 0, &text, 1); }
    void InsertLines(int line, const tlib::TString* lines, int n) {
        ReplaceLines(line, 0, lines, n);
    }
    void RemoveLine(int line) { ReplaceLines(line, 1, nullptr, 0); }
    void RemoveLines(int line, int n) { ReplaceLines(line, n, nullptr, 0); }
    void ReplaceLine(int line, const tlib::TString& text) { ReplaceLines(line, 1, &text, 1); }
    // Replaces the whole lines [first, end) by `lines`, which the caller
    // built from stored lines: valid UTF-16, `newlines` lines each ending
    // with its newline and none with a space before it, `chars` characters.
    // Taken as it is, without the scan Replace makes of a text it does not
    // know (the caller's lines are as long as the text).
    void ReplaceWholeLines(int first, int end, const tlib::TString& lines, int newlines, int chars);
    // Lines in [first, end) that hold at least one unit, from the line index.
    int CountNonEmptyLines(int first, int end) const;

    // Character operations of typing, in the line buffer. A code point is
    // 0..10FFFF, not a surrogate and not a newline. A space at or beyond the
    // line's end changes nothing and announces nothing; beyond the end the
    // gap is filled with spaces; on the end line a line is appended first
    // (announced on its own, newEnd (0, new line count)).
    void InsertChar(int codePoint, int ip, int line);
    // Overwrites the character at ip (or writes beyond the end, as InsertChar).
    void ReplaceChar(int codePoint, int ip, int line);
    // Removes the character at ip; at or beyond the end of a line it joins the
    // next line (keeping the column), except on the last line and the end line.
    void RemoveChar(int ip, int line);
    void SplitLine(int ip, int line); // Replace((ip, line), (ip, line), "\n")
    void JoinLine(int ip, int line);  // Replace((ip, line), (0, line + 1), "")

    // --- Flow::ISource: the current text in at most three blocks (before the
    // edited line, the edited line, after it), without writing back. -------

    bool HasData() override;
    bool ReadData(const void** data, uint32_t* bytes) override;
    bool ReadDataSize(uint32_t bytes, const void** data) override;
    void ResetRead();

private:
    // Builds the stored text and its line index from units units of data
    // into buffer (which may be data itself: the build never writes ahead
    // of what it reads).
    void Build(const wchar_t* data, int units, std::unique_ptr<wchar_t[]> buffer,
               int bufferCapacity, bool* stripped);

    friend class CTextTestAccess;

    // A line as the accessors see it: units, size and length, with the edited
    // line read from the line buffer.
    struct SLine {
        const wchar_t* text;
        int size;
        int length;
    };

    ITextEventHandler* handler;
    ITextFence* fence;

    // The stored text.
    std::unique_ptr<wchar_t[]> buffer;
    int capacity; // units; a multiple of 16384, larger than size
    int size;     // units of the stored text
    int length;   // characters of the stored text

    // The edit buffer: room, the edited line's units from lineFront on, then
    // spaces up to capacity. Every unit outside the lineBufferUsed units from
    // lineFront is a space. An edit moves the shorter side of the line: the
    // units before the change (into the room in front, or back towards it)
    // or those after it, so that typing near either end of a long line moves
    // few units.
    int editedLine; // -1 when none
    std::unique_ptr<wchar_t[]> lineBuffer;
    int lineBufferCapacity; // a multiple of 128
    int lineFront;          // units before the edited line's first unit
    // Units and characters up to the last non-space; -1 until recomputed
    // from lineEnd and lineEndChars (see SetLineEndBefore).
    mutable int lineBufferSize;
    mutable int lineBufferLength;
    int lineEnd;
    int lineEndChars;
    // Units from lineFront that may hold more than spaces: bounds the scans
    // that recompute the size and the fills that reset the buffer.
    mutable int lineBufferUsed;
    int storedLineSize;   // units of the edited line in the stored text
    int storedLineLength; // characters of the edited line in the stored text
    bool lineBufferDirty; // the line buffer may differ from the stored line

    // Line index: lineCount + 1 entries used; entry lineCount is the end line.
    std::unique_ptr<int[]> lineStarts;     // unit offset of each line in the stored text
    std::unique_ptr<int[]> lineCharStarts; // character index of each line in the stored text
    int lineCount;
    int lineCapacity; // entries; a multiple of 256, larger than lineCount + 1

    // Block reader.
    int readState;

    unsigned changeCount;

    void BeforeStoredTextChange();
    void NotifyStart(CTextLocation start, CTextLocation end);
    void NotifyChanged(CTextLocation start, CTextLocation oldEnd, CTextLocation newEnd);

    // Growth: never shrinks; throws before anything changes.
    void GrowBuffer(int64_t units);
    // The capacity GrowBuffer gives for units units.
    int GrownCapacity(int64_t units) const;
    // A replacement of units [from, tailFrom) by insertUnits units: a new
    // buffer (null when the text fits the current one) and the layout of the
    // kept text around the gap the inserted units will fill. The old text is
    // read until the layout, so a handler sees it unchanged in between, and
    // the text kept is copied once.
    struct SGap {
        std::unique_ptr<wchar_t[]> buffer;
        int capacity = 0;
    };
    void PrepareGap(int64_t newSize, SGap* gap);
    wchar_t* OpenGap(SGap* gap, int from, int64_t insertUnits, int tailFrom);
    // Places the edited line's units at front with room units from there
    // (never fewer than it may hold), keeping them; allocates when the
    // buffer is too small.
    void LayoutLineBuffer(int64_t front, int64_t room);
    // Makes the room that an edit replacing units [from, to) of the edited
    // line by insert units needs; nothing visible changes. May throw.
    void PrepareLineEdit(int from, int to, int64_t insert);
    // Then the edit's move, which cannot fail: the inserted units go to the
    // returned line start + from (they hold no meaning yet). The size and
    // length are the caller's to set.
    wchar_t* ApplyLineEdit(int from, int to, int insert);
    // The edited line's first unit.
    wchar_t* LineUnits() const { return lineBuffer.get() + lineFront; }
    // The edited line now ends at unit end (chars characters in), or
    // before it where spaces precede it: the size and length are recounted
    // from there, backwards over those spaces, when they are next needed.
    void SetLineEndBefore(int end, int chars);
    void GrowLineArrays(int64_t lines);

    // Line-buffer bookkeeping.
    void LoadLineBuffer(int line);
    void UseLineBuffer(int line);
    void FlushLineBuffer();
    void ReleaseLineBuffer();
    int GetLineBufferSize() const;
    int GetLineBufferLength() const;
    void GetLineBufferInfo() const;
    void ClearLineBufferFrom(int pos);

    // The stored text, ignoring the line buffer.
    const wchar_t* GetBufferLine(int line) const;
    int GetBufferLineSize(int line) const;
    int GetBufferLineLength(int line) const;

    SLine GetLine(int line) const;
    // Start of line in the current text, in characters and in units.
    int LineCharStart(int line) const;
    int LineUnitStart(int line) const;
    // Current minus stored characters (units) of the edited line; 0 without one.
    int LineCharDelta() const;
    int LineUnitDelta() const;
    // The line m in lo..hi with starts[m] <= value < starts[m + 1], -1 if none.
    static int SearchLine(const int* starts, int value, int lo, int hi);
    // The line holding value (characters, or units with inUnits) of the
    // current text; value < the text's length (size).
    int FindLine(int value, bool inUnits) const;

    // Edits.
    void ReplaceSingleLine(CTextLocation start, CTextLocation end, const SPreparedText& text);
    void ReplaceMultiLine(CTextLocation start, CTextLocation end, const SPreparedText& text);
    void ShiftLineEntries(int from, int lineShift, int unitDelta, int charDelta);
    void AppendLine(int ip);
    // Checks the arguments of a one-character edit and loads line into the
    // line buffer (appending the line at the end line); false when the edit
    // would only put a space beyond the line's end, which is dropped.
    bool StartCharEdit(int codePoint, int ip, int line, const char* invalidChar);
    // The units (1 or 2) of the character at unit pos of the line buffer,
    // whose text is size units; fails with invalidData on a broken pair.
    int LineBufferCharUnits(int pos, int size, const char* invalidData) const;
    // Writes codePoint into the line buffer at insert point ip, at the
    // edited line's end or beyond (the gap is already spaces), announcing the
    // change as (start, end).
    void PutCharAtEnd(int codePoint, int ip, CTextLocation start, CTextLocation end);
};

} // namespace Inkwell
