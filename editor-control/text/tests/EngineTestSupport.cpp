/*
 * Shared helpers for the engine tests: conversions between tlib::TString and std::wstring, a
 * fixture that builds an editor and its text the way the controller does, and a cross-check of the
 * cell conversions. Engine creates the editor first, then the text, which takes the editor as its
 * handler. It then wires the fake control and renderer, initialises the editor, and attaches the
 * in-memory clipboard. ExpectCellsAsWalked runs the same fixed list of conversions twice: once
 * with the cell cache on, and once inside a WalkCells scope that turns the cache off.
 */
#include "EngineTestSupport.h"

#include "editor-control/text/CCellCache.h"

#include <algorithm>
#include <vector>

namespace InkwellTest {

std::wstring W(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.length);
}

tlib::TString T(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

std::wstring ManyLines(int count) {
    std::wstring s;
    for (int i = 0; i < count; ++i)
        s += L"line\n";
    return s;
}

Engine::Engine(const std::wstring& initial, int columns, int rows) {
    Inkwell::CCellMetrics::SetForTesting(8, 16);
    editor.reset(new Inkwell::CTextEditor());
    // CText fills this flag while it loads the initial text, and Initialise receives it unchanged.
    bool stripped = false;
    buffer.reset(new Inkwell::CText(editor.get(), initial.data(), static_cast<int>(initial.size()),
                                    &stripped));
    control.text = buffer.get();
    control.editor = editor.get();
    control.textRenderer = &renderer;
    editor->Initialise(&control, &renderer, stripped);
    editor->SetClipboard(&clipboard);
    // The window is sized in whole 8 x 16 cells, so the default 80 x 25 becomes 640 x 400 pixels.
    editor->SetWindowSize(columns * 8, rows * 16);
    // Clears the changed flags that construction and setup left, so that tests see only their own
    // changes.
    editor->ClearChangedFlags();
}

Engine::~Engine() {
    // The text refers to the engine as its handler: it goes first.
    buffer.reset();
    editor.reset();
}

std::wstring Engine::Text() {
    const wchar_t* p = buffer->GetBuffer();
    return std::wstring(p, static_cast<size_t>(buffer->GetTextSize()));
}

void Engine::Select(int ip1, int line1, int ip2, int line2) {
    editor->MoveCursorToIP(ip1, line1, false);
    editor->MoveCursorToIP(ip2, line2, true);
}

namespace {

// Points 0..last to check: all of them near both ends, a sample between.
std::vector<int> Sample(int last) {
    std::vector<int> points;
    // The loop steps by one within 40 of either end and jumps by 37 in the middle, never past last
    // - 40. For last = 200 the points are 0..39, 77, 114, 151, then 160..200. A last of 80 or less
    // gives every point.
    for (int k = 0; k <= last; k = k < 40 || k >= last - 40 ? k + 1 : std::min(k + 37, last - 40))
        points.push_back(k);
    return points;
}

// The conversions on one line, in a fixed order.
std::vector<int> Conversions(Inkwell::CTextEditor& e, Inkwell::CText& t, int line) {
    std::vector<int> out;
    // A line past the end is treated as empty, so conversions are still checked there. Sampling
    // runs three points past the end to cover clamping.
    const int length = line < t.GetLineCount() ? t.GetLineTextLength(line) : 0;
    for (int ip : Sample(length + 3))
        out.push_back(e.IPToCell(ip, line));
    const int width = e.IPToCell(length, line);
    const std::vector<int> cells = Sample(width + 3);
    for (int cell : cells) {
        out.push_back(e.CellToIP(cell, line, false));
        out.push_back(e.CellToIP(cell, line, true));
        out.push_back(e.CellToNearestIP(cell, line));
        out.push_back(e.GetCharStartCell(cell, line));
        out.push_back(e.GetCharEndCell(cell, line));
    }
    if (line < t.GetLineCount()) {
        int widest = -1, widestCells = 0;
        e.GetMaxCellWidth(line, line, &widest, &widestCells, 0);
        out.push_back(widestCells);
    }
    // Hit-testing is checked only for a visible row. The x offset dx runs from one pixel into the
    // previous cell up to mid-cell, and y = row * 16 + 5 falls inside the row.
    const int row = line - e.GetViewY();
    if (row >= 0 && row < e.GetViewHeight()) {
        for (int mode = 0; mode <= 1; ++mode) {
            for (int cell : cells) {
                for (int dx : {-1, 0, 3, 4, 5}) {
                    int x = -1, y = -1;
                    e.PointToLocation((cell - e.GetViewX()) * 8 + dx, row * 16 + 5, &x, &y, mode);
                    out.push_back(x);
                    out.push_back(y);
                }
            }
        }
    }
    return out;
}

} // namespace

WalkCells::WalkCells() {
    // The switch is global, so every conversion in scope walks the lines.
    Inkwell::CCellCache::SetEnabledForTesting(false);
}

WalkCells::~WalkCells() {
    // Turns the cache back on unconditionally rather than restoring an earlier setting.
    Inkwell::CCellCache::SetEnabledForTesting(true);
}

void ExpectCellsAsWalked(Inkwell::CTextEditor& editor, Inkwell::CText& text, int line) {
    // The cached pass runs first. The walked pass's scope closes before the comparison, so the
    // cache is back on when the function returns.
    std::vector<int> cached = Conversions(editor, text, line);
    std::vector<int> walked;
    {
        WalkCells walk;
        walked = Conversions(editor, text, line);
    }
    EXPECT_EQ(cached, walked) << "line " << line;
}

} // namespace InkwellTest
