#include "FuzzOp.h"

#include "base/WinApi.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace InkwellFuzz {

namespace {

// Indexed by static_cast<int>(EOp) when formatting and searched from the start when parsing, so
// each name must sit at its enumerator's position and be unique.
const char* const Names[] = {"Insert",         "InsertAt",
                             "Remove",         "RemoveAt",
                             "RemoveLength",   "RemoveLengthAt",
                             "Replace",        "ReplaceAt",
                             "ReplaceLength",  "ReplaceLengthAt",
                             "InsertLine",     "InsertLines",
                             "RemoveLine",     "RemoveLines",
                             "ReplaceLine",    "ReplaceLines",
                             "Write",          "BeginModify",
                             "EndModify",      "SetBuffer",
                             "SetViewLine",    "SetCursor",
                             "Undo",           "Redo",
                             "SelectAll",      "Cut",
                             "Copy",           "Paste",
                             "RemoveSelected", "ToggleSearch",
                             "ToggleGoto",     "SetBlocked",
                             "ClearUndo",      "ResetChanged",
                             "SetChanged",     "Key",
                             "Char",           "Mouse",
                             "Wheel",          "Scroll",
                             "Timer",          "Size",
                             "Focus",          "Clock",
                             "HoldReports",    "Check"};
// This catches a missing or extra name, but not two names in the wrong order.
static_assert(sizeof(Names) / sizeof(Names[0]) == static_cast<size_t>(EOp::Count),
              "a name for every step");

// Takes the remainder of one draw, giving a value in [0, n). For n <= 0 it answers 0 without
// drawing, so every later draw of the episode stays where it was.
int Below(std::mt19937& rng, int n) {
    return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n));
}

// A draw from 0 to 99 below percent: Chance(rng, 45) holds for the 45 draws 0..44.
bool Chance(std::mt19937& rng, int percent) {
    return Below(rng, 100) < percent;
}

// An index or count against n: mostly inside, often on the ends, sometimes
// hostile.
int Arg(std::mt19937& rng, int n) {
    // Twenty equally likely cases: eight fixed or near-edge values at 1/20 each, and 12/20 inside
    // [0, n]. With n = 10 it gives -1, 11, INT_MAX, INT_MIN, 10, 0, INT_MAX - 1, one of 8..12, or
    // one of 0..10.
    switch (Below(rng, 20)) {
    case 0:
        return -1;
    case 1:
        return n + 1;
    case 2:
        return INT_MAX;
    case 3:
        return INT_MIN;
    case 4:
        return n;
    case 5:
        return 0;
    case 6:
        return INT_MAX - 1;
    case 7:
        return n + Below(rng, 5) - 2;
    default:
        return Below(rng, n + 1);
    }
}

// Single UTF-16 units, among them NUL, CR and unpaired surrogate halves.
wchar_t Unit(std::mt19937& rng) {
    static const wchar_t units[] = {L'a', L'b', L' ',  L'\t',  L'\n',  L'x', L'\x00E9',
                                    L'.', 0,    L'\r', 0xD800, 0xDC00, L'Z', L'e'};
    return units[Below(rng, sizeof(units) / sizeof(units[0]))];
}

std::wstring Text(std::mt19937& rng, bool newlines) {
    int n;
    // Length choice: 1/12 empty, 1/12 from 100 to 299, 1/12 under 40 (a fifth of those 3000 to
    // 5999 instead), and otherwise 1 to 8.
    switch (Below(rng, 12)) {
    case 0:
        n = 0;
        break;
    case 1:
        n = 100 + Below(rng, 200);
        break;
    case 2:
        n = Chance(rng, 20) ? 3000 + Below(rng, 3000) : Below(rng, 40);
        break;
    default:
        n = 1 + Below(rng, 8);
    }
    std::wstring s;
    while (static_cast<int>(s.size()) < n) {
        // The pair adds two units at once, so the text can end one unit longer than n, for example
        // size 2 when n is 1.
        if (Chance(rng, 8)) {
            s += L"\xD83D\xDE00"; // a pair
            continue;
        }
        wchar_t c = Unit(rng);
        // Only '\n' is kept out; '\r' can still appear in text meant to hold no newline.
        if (!newlines && c == L'\n')
            c = L'y';
        s += c;
    }
    return s;
}

int Mods(std::mt19937& rng) {
    // No modifiers 55% of the time; otherwise a three-bit mask from 0 to 7, which may also be 0.
    return Chance(rng, 55) ? 0 : Below(rng, 8);
}

SFuzzOp ApiOp(std::mt19937& rng, const SFuzzState& s) {
    SFuzzOp o;
    // Draws only among the enumerators before Key, so every step made here is an exported call;
    // this relies on EOp listing all such steps ahead of Key.
    o.op = static_cast<EOp>(Below(rng, static_cast<int>(EOp::Key)));
    switch (o.op) {
    case EOp::Insert:
    case EOp::Write:
        o.a = Arg(rng, s.length);
        o.b = Below(rng, 2);
        o.text = Text(rng, true);
        break;
    case EOp::InsertAt:
        o.a = Arg(rng, s.lineLength);
        o.b = Arg(rng, s.lines);
        o.text = Text(rng, true);
        break;
    case EOp::Remove:
    case EOp::Replace:
        o.a = Arg(rng, s.length);
        // Mostly an end near the start: from a - 3 to a + 26.
        o.b = Chance(rng, 70) ? o.a + Below(rng, 30) - 3 : Arg(rng, s.length);
        o.text = Text(rng, true);
        break;
    case EOp::RemoveLength:
    case EOp::ReplaceLength:
        o.a = Arg(rng, s.lineLength);
        o.b = Arg(rng, s.lines);
        o.c = Chance(rng, 80) ? Below(rng, 30) : Arg(rng, s.length);
        o.text = Text(rng, true);
        break;
    case EOp::RemoveLengthAt:
    case EOp::ReplaceLengthAt:
        o.a = Arg(rng, s.length);
        o.c = Chance(rng, 80) ? Below(rng, 30) : Arg(rng, s.length);
        o.text = Text(rng, true);
        break;
    case EOp::RemoveAt:
    case EOp::ReplaceAt:
        o.a = Arg(rng, s.lineLength);
        o.b = Arg(rng, s.lines);
        o.c = Arg(rng, s.lineLength);
        // Mostly a last line from b to b + 2.
        o.d = Chance(rng, 60) ? o.b + Below(rng, 3) : Arg(rng, s.lines);
        o.text = Text(rng, true);
        break;
    case EOp::InsertLine:
    case EOp::ReplaceLine:
        o.a = Arg(rng, s.lines);
        o.text = Text(rng, Chance(rng, 10));
        break;
    case EOp::InsertLines:
    case EOp::ReplaceLines:
        o.a = Arg(rng, s.lines);
        o.b = Chance(rng, 80) ? Below(rng, 4) : Arg(rng, s.lines);
        // c lines are joined with \x0001 between them, so c = 3 gives t0 \x0001 t1 \x0001 t2, and
        // c = 0 gives empty text.
        o.c = Below(rng, 5); // lines given
        for (int i = 0; i < o.c; ++i) {
            if (i)
                o.text += L'\x0001';
            o.text += Text(rng, Chance(rng, 10));
        }
        break;
    case EOp::RemoveLine:
        o.a = Arg(rng, s.lines);
        break;
    case EOp::RemoveLines:
        o.a = Arg(rng, s.lines);
        o.b = Chance(rng, 80) ? Below(rng, 4) : Arg(rng, s.lines);
        break;
    case EOp::SetBuffer: {
        // Every line ends in '\n'. a is the text's length 90% of the time and -1 otherwise, and
        // then, in 5% of cases, any value from 0 to that length.
        int lines = Chance(rng, 10) ? Below(rng, 400) : Below(rng, 40);
        for (int i = 0; i < lines; ++i)
            o.text += Text(rng, false) + L"\n";
        o.a = Chance(rng, 90) ? static_cast<int>(o.text.size()) : -1;
        if (Chance(rng, 5))
            o.a = Below(rng, static_cast<int>(o.text.size()) + 1);
        break;
    }
    case EOp::SetViewLine:
        // One time in five the view line is INT_MAX - 1, far past any text.
        o.a = Chance(rng, 20) ? 2147483646 : Arg(rng, s.lines);
        break;
    case EOp::SetCursor:
        o.a = Arg(rng, s.lineLength);
        o.b = Arg(rng, s.lines);
        break;
    case EOp::Paste:
    case EOp::SetBlocked:
        // The flag is 1 in 20% of cases.
        o.a = Chance(rng, 80) ? 0 : 1;
        break;
    default:
        break;
    }
    return o;
}

SFuzzOp MessageOp(std::mt19937& rng, const SFuzzState& s) {
    static const int keys[] = {VK_LEFT,   VK_RIGHT,  VK_UP,     VK_DOWN,   VK_HOME, VK_END,
                               VK_PRIOR,  VK_NEXT,   VK_INSERT, VK_DELETE, VK_BACK, VK_TAB,
                               VK_RETURN, VK_ESCAPE, VK_F3,     'A',       'Z',     'J',
                               'E',       'G',       'X',       'C',       'V',     VK_F2};
    static const int chars[] = {'a', 'b', ' ',    'e',    '1',    '9',    9,    13,    10, 8,
                                27,  1,   3,      5,      7,      22,     24,   26,    25, 0,
                                31,  127, 0xD800, 0xDC00, 0xD83D, 0xDE00, 0xE9, 0xFFFF};
    static const int mouse[] = {WM_LBUTTONDOWN,   WM_LBUTTONUP,   WM_MOUSEMOVE,
                                WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MOUSEMOVE};
    SFuzzOp o;
    // Coordinates range 40 pixels beyond each side: with a width of 300, b runs from -40 to 339.
    const int x = s.width + 40, y = s.height + 40;
    switch (Below(rng, 10)) {
    case 0:
    case 1:
        o.op = EOp::Key;
        o.a = keys[Below(rng, sizeof(keys) / sizeof(keys[0]))];
        o.b = Mods(rng);
        break;
    case 2:
    case 3:
        o.op = EOp::Char;
        o.a = chars[Below(rng, sizeof(chars) / sizeof(chars[0]))];
        o.b = Mods(rng);
        // 1 in 90% of cases; otherwise mostly below 800, sometimes any 16-bit value.
        o.c = Chance(rng, 90) ? 1 : (Chance(rng, 70) ? Below(rng, 800) : Below(rng, 65536));
        // Alt+Space opens the form's system menu, whose modal loop waits for
        // a person; the control only passes it on.
        if ((o.b & ModAlt) && o.a == ' ')
            o.a = 'a';
        break;
    case 4:
    case 5:
        o.op = EOp::Mouse;
        o.a = mouse[Below(rng, sizeof(mouse) / sizeof(mouse[0]))];
        o.b = Below(rng, x + 40) - 40;
        o.c = Below(rng, y + 40) - 40;
        // MK_LBUTTON and MK_SHIFT are each set half the time, while MK_CONTROL needs Below(rng, 4)
        // to be 3, so it is set a quarter of the time.
        o.d =
            Below(rng, 2) * MK_LBUTTON | Below(rng, 2) * MK_SHIFT | Below(rng, 4) / 3 * MK_CONTROL;
        break;
    case 6:
        o.op = EOp::Wheel;
        // 70% of the time one notch up or down; otherwise any 16-bit signed delta.
        o.a = Chance(rng, 70) ? (Chance(rng, 50) ? 120 : -120) : Below(rng, 65536) - 32768;
        o.b = Below(rng, 2) * MK_SHIFT | Below(rng, 2) * MK_CONTROL;
        break;
    case 7:
        o.op = EOp::Scroll;
        o.a = Below(rng, 2);
        o.b = Below(rng, 9);
        // Half the time a position within the lines plus three; otherwise any 16-bit value.
        o.c = Chance(rng, 50) ? Below(rng, s.lines + 3) : Below(rng, 65536);
        break;
    case 8:
        if (Chance(rng, 20)) {
            o.op = EOp::HoldReports;
            o.a = Below(rng, 2);
            break;
        }
        o.op = Chance(rng, 50) ? EOp::Timer : EOp::Clock;
        // Timer: 1 in 90% of cases, else 0 to 4. Clock: 0 to 699.
        o.a = o.op == EOp::Timer ? (Chance(rng, 90) ? 1 : Below(rng, 5)) : Below(rng, 700);
        break;
    default:
        if (Chance(rng, 70)) {
            static const int sizes[] = {0, 1, 2, 7, 20, 75, 80, 150, 300, 640, 1100};
            o.op = EOp::Size;
            // Very wide or very tall, but not both: painting a window of
            // 32000 x 32000 pixels cell by cell takes minutes.
            o.a = Chance(rng, 3) ? 32000 : sizes[Below(rng, 11)];
            o.b = Chance(rng, 3) ? 32000 : sizes[Below(rng, 11)];
            // If both sides draw 32000, the second becomes 20, so the result is 32000 x 20.
            if (o.a > 2000)
                o.b = std::min(o.b, 20);
            else if (o.b > 2000)
                o.a = std::min(o.a, 20);
        } else {
            o.op = EOp::Focus;
            o.a = Below(rng, 2);
        }
    }
    return o;
}

void Escape(std::ostringstream& out, const std::wstring& s) {
    out << '"';
    for (wchar_t c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out << static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out << buf;
        }
    }
    out << '"';
}

} // namespace

SFuzzOp MakeFuzzOp(std::mt19937& rng, const SFuzzState& state) {
    // Exported calls 45% of the time and window messages 55%.
    return Chance(rng, 45) ? ApiOp(rng, state) : MessageOp(rng, state);
}

std::string FormatFuzzOp(const SFuzzOp& op) {
    std::ostringstream out;
    // Fields are separated by single spaces, and the quoted text always comes last, so a line
    // reads as name a b c d "text".
    out << Names[static_cast<int>(op.op)] << ' ' << op.a << ' ' << op.b << ' ' << op.c << ' '
        << op.d << ' ';
    Escape(out, op.text);
    return out.str();
}

std::string FormatFuzzOps(const std::vector<SFuzzOp>& ops) {
    std::string s;
    for (const SFuzzOp& op : ops)
        s += FormatFuzzOp(op) + "\n";
    return s;
}

std::vector<SFuzzOp> ParseFuzzOps(const std::string& lines) {
    std::vector<SFuzzOp> ops;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        // Handles files saved with CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines and the "---" lines around a printed sequence.
        if (line.find_first_not_of(" \t") == std::string::npos || line.compare(0, 3, "---") == 0)
            continue;
        std::istringstream l(line);
        std::string name;
        SFuzzOp op;
        // A line needs a name and four integers; a missing field throws invalid_argument instead
        // of yielding a half-filled step.
        if (!(l >> name >> op.a >> op.b >> op.c >> op.d))
            throw std::invalid_argument("bad step: " + line);
        int kind = 0;
        while (kind < static_cast<int>(EOp::Count) && name != Names[kind])
            ++kind;
        if (kind == static_cast<int>(EOp::Count))
            throw std::invalid_argument("unknown step: " + name);
        op.op = static_cast<EOp>(kind);
        // The text lies between the first and the last quote; a line with a single quote has no
        // text and is refused.
        size_t q = line.find('"');
        size_t end = line.rfind('"');
        if (q == std::string::npos || end == q)
            throw std::invalid_argument("no text: " + line);
        for (size_t i = q + 1; i < end; ++i) {
            if (line[i] == '\\' && i + 5 < end + 1 && line[i + 1] == 'u') {
                op.text += static_cast<wchar_t>(std::stoul(line.substr(i + 2, 4), nullptr, 16));
                i += 5;
            } else {
                op.text += static_cast<wchar_t>(static_cast<unsigned char>(line[i]));
            }
        }
        ops.push_back(op);
    }
    return ops;
}

} // namespace InkwellFuzz
