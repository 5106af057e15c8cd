// One step of the control fuzzer: an exported call of JInkwell with its
// arguments, or a window message with the modifier keys held while it is
// sent. Steps are plain data so that a failing sequence can be printed,
// shrunk, and kept as a regression test in its text form (one step a line,
// "Name a b c d \"text\"", the text with \uXXXX escapes for anything that is
// not printable ASCII).
//
// A sequence carries its checks as Check steps: a check changes what the
// next step meets (it ends modify blocks, closes the bars, moves through
// the undo history), so a replay checks exactly where the run did.
//
// MakeFuzzOp draws a random step against the control's current sizes: most
// arguments are in range, many sit on the ends, some are hostile (negative,
// past the end, near INT_MAX), and texts hold newlines, tabs, NULs, lone and
// paired surrogates and now and then a very long line.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace InkwellFuzz {

enum class EOp {
    Insert,
    InsertAt,
    Remove,
    RemoveAt,
    RemoveLength,
    RemoveLengthAt,
    Replace,
    ReplaceAt,
    ReplaceLength,
    ReplaceLengthAt,
    InsertLine,
    InsertLines,
    RemoveLine,
    RemoveLines,
    ReplaceLine,
    ReplaceLines,
    Write,
    BeginModify,
    EndModify,
    SetBuffer,
    SetViewLine,
    SetCursor,
    Undo,
    Redo,
    SelectAll,
    Cut,
    Copy,
    Paste,
    RemoveSelected,
    ToggleSearch,
    ToggleGoto,
    SetBlocked,
    ClearUndo,
    ResetChanged,
    SetChanged,
    Key,    // a = virtual key, b = modifiers
    Char,   // a = unit, b = modifiers, c = repeat count
    Mouse,  // a = message, b = x, c = y, d = key flags
    Wheel,  // a = delta, b = key flags
    Scroll, // a = 0 horizontal / 1 vertical, b = request, c = position
    Timer,  // a = timer id
    Size,   // a = width, b = height
    Focus,  // a = 0 away, 1 back
    Clock,  // a = milliseconds the input clock moves on
    // a = 1: the search workers' reports wait in the harness (a queue that
    // is slow to deliver them); 0: the waiting ones arrive, new ones at once
    HoldReports,
    Check, // the invariants and the pixels are checked here
    Count
};

// Modifier bits of Key and Char.
enum : int { ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct SFuzzOp {
    EOp op = EOp::Undo;
    int a = 0, b = 0, c = 0, d = 0;
    std::wstring text;
};

// What the generator needs to know about the control.
struct SFuzzState {
    int lines = 1;      // GetNumLines
    int length = 0;     // GetTextLength (characters)
    int lineLength = 0; // GetLineLength of a random line
    int width = 0;      // the control's client size
    int height = 0;
};

// A random step; never a Check.
SFuzzOp MakeFuzzOp(std::mt19937& rng, const SFuzzState& state);

// The line form of a step and back; ParseFuzzOps reads one step a line and
// ignores empty lines. Throws std::invalid_argument on a line it cannot read.
std::string FormatFuzzOp(const SFuzzOp& op);
std::vector<SFuzzOp> ParseFuzzOps(const std::string& lines);
std::string FormatFuzzOps(const std::vector<SFuzzOp>& ops);

} // namespace InkwellFuzz
