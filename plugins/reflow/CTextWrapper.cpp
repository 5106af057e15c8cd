#include "plugins/reflow/CTextWrapper.h"

namespace Reflow {

CTextWrapper::CTextWrapper(const tlib::TString& line, int32_t width)
    : line(line), length(static_cast<int32_t>(line.length)), width(width), position(0), index(0),
      column(0), state(0), runKind(rNone), runStart(0), runStartIndex(0), prevKind(rNone),
      prevStart(0), prevStartIndex(0), lastBreak(0) {}

// The current run becomes the previous one, even when there is none (which
// then erases the previous kind); kinds 1 and 2 start a new run here.
void CTextWrapper::SetRun(int32_t kind) {
    prevKind = runKind;
    if (runKind != rNone) {
        prevStart = runStart;
        prevStartIndex = runStartIndex;
    }
    if (kind == rText || kind == rSpaces) {
        runKind = kind;
        runStart = position;
        runStartIndex = index;
    } else {
        runKind = rNone;
    }
}

void CTextWrapper::Advance() {
    line.Next(position);
    index++;
}

void CTextWrapper::StepBack() {
    line.Prev(position);
    index--;
}

bool CTextWrapper::NextBreak(int32_t* out) {
    if (position >= length)
        return true;
    for (;;) {
        if (position >= length || (runKind != rSpaces && column > width))
            SetRun(rNone);
        if (runKind == rNone) {
            if (column == width && position < length) {
                *out = index;
                column = 0;
                lastBreak = position;
                return false;
            }
            if (column > width)
                break;
            if (position >= length)
                return true;
        }
        uint32_t c = line.GetChar(position);
        column = c == '\t' ? (column / 4 + 1) * 4 : column + 1;
        if (c == '\t') {
            SetRun(rEnd);
            state = 0;
        } else if (c == ' ') {
            if (state != 2)
                SetRun(rSpaces);
            state = 2;
        } else if (state != 1) {
            SetRun(rText);
            state = 1;
        }
        Advance();
    }

    // The column has passed the width with no run in progress.
    if (prevKind == rSpaces) {
        // The spaces stay at the end of the piece.
        *out = index;
        lastBreak = position;
        column = 0;
        return false;
    }
    if (prevKind == rText) {
        if (prevStart == lastBreak) {
            // A word longer than the width: cut after what fits.
            StepBack();
        } else {
            // Cut before the word.
            position = prevStart;
            index = prevStartIndex;
        }
        *out = index;
        runStart = position;
        runStartIndex = index;
        lastBreak = position;
        Advance();
        column = 1;
        state = 1;
        runKind = rText;
        return false;
    }
    // A TAB passed the width: cut before it.
    StepBack();
    *out = index;
    lastBreak = position;
    column = 0;
    state = 0;
    runKind = rNone;
    return false;
}

std::vector<tlib::TString> WrapLine(const tlib::TString& line, int32_t width) {
    std::vector<tlib::TString> pieces;
    const wchar_t* units = line.GetData();
    CTextWrapper wrapper(line, width);
    int32_t start = 0;
    int32_t cut = 0;
    while (!wrapper.NextBreak(&cut)) {
        int32_t at = wrapper.LastBreak();
        // Below a width of 4 a TAB at a cut could be cut before for ever.
        if (at <= start && !pieces.empty())
            break;
        pieces.push_back(at > start
                             ? tlib::TString(static_cast<uint32_t>(at - start), units + start)
                             : tlib::TString());
        start = at;
    }
    int32_t end = static_cast<int32_t>(line.length);
    pieces.push_back(end > start ? tlib::TString(static_cast<uint32_t>(end - start), units + start)
                                 : tlib::TString());
    return pieces;
}

} // namespace Reflow
