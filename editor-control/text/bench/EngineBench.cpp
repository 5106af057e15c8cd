// The editing engine's figures: Tab and Shift+Tab on a selection of 100,000
// lines, and their Undo, each against one copy of the whole text.
//
// The engine runs as in the control: with the frame renderer, whose frames
// the painter would flush after each command (the flush is timed apart), and
// a fixed character cell.
#include "TextBenchSupport.h"

#include "editor-control/text/CCellMetrics.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/frames/CTextRenderer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Inkwell {
namespace Bench {

namespace {

// The indented block of a whole document, as Tab builds it.
tlib::TString IndentedBlock(const std::wstring& doc) {
    std::wstring out;
    out.reserve(doc.size() + doc.size() / 16);
    bool lineStart = true;
    for (wchar_t c : doc) {
        if (lineStart && c != L'\n')
            out.push_back(L'\t');
        out.push_back(c);
        lineStart = c == L'\n';
    }
    return tlib::TString(static_cast<uint32_t>(out.size()), out.data());
}

} // namespace

void RunEngineBench(bool quick) {
    Section("editing engine (CTextEditor)");
    CCellMetrics::SetForTesting(8, 16);
    int lines = quick ? 10000 : 100000;
    int runs = quick ? 3 : 9; // the machine is shared: medians of more runs
    // As the text stores it: the block below is then the one Tab builds.
    const std::wstring doc = MakeStoredLines(lines, 7);
    Note(std::to_string(lines) + " lines, " + std::to_string(doc.size()) +
         " units; the whole text is selected");

    // Baseline: one copy of the whole text (a memcpy into a fresh buffer),
    // taken in each run just before Tab: how fast the system hands out new
    // pages changes over a run, and Tab's own new buffers pay the same.
    auto copyOnce = [&] {
        double t0 = Now();
        std::unique_ptr<wchar_t[]> to(new wchar_t[doc.size()]);
        std::memcpy(to.get(), doc.data(), doc.size() * sizeof(wchar_t));
        volatile wchar_t sink = to[doc.size() / 2];
        (void)sink;
        return Now() - t0;
    };

    std::vector<double> copies, tab, tabUndo, shiftTab, shiftTabUndo, flush;
    for (int r = 0; r < runs; ++r) {
        SEngine e(doc);
        copies.push_back(copyOnce());
        CTextEditor& ed = e.editor;
        ed.MoveCursor(0, 0, false);
        ed.MoveCursor(0, lines, true);
        e.renderer.FlushFrames();

        double t0 = Now();
        ed.IndentSelection();
        tab.push_back(Now() - t0);
        t0 = Now();
        e.renderer.FlushFrames();
        flush.push_back(Now() - t0);

        t0 = Now();
        ed.Undo();
        tabUndo.push_back(Now() - t0);
        e.renderer.FlushFrames();
        ed.Redo();
        e.renderer.FlushFrames();

        t0 = Now();
        ed.UnindentSelection();
        shiftTab.push_back(Now() - t0);
        e.renderer.FlushFrames();

        t0 = Now();
        ed.Undo();
        shiftTabUndo.push_back(Now() - t0);
        e.renderer.FlushFrames();
        if (e.text->GetLineCount() != lines)
            Note("unexpected line count after the run");
    }
    // What the text buffer alone costs for the same replacement, and the
    // copy of the range that the undo record keeps.
    std::vector<double> replaceAlone, copyRange;
    {
        CQuietHandler quiet;
        tlib::TString block = IndentedBlock(doc);
        for (int r = 0; r < runs; ++r) {
            CText t(&quiet, doc.data(), static_cast<int>(doc.size()), nullptr);
            double t0 = Now();
            t.Replace(CTextLocation(0, 0), CTextLocation(0, lines), block);
            replaceAlone.push_back(Now() - t0);
            t0 = Now();
            int length = 0;
            tlib::TString copied =
                t.CopyRange(CTextLocation(0, 0), CTextLocation(0, lines), &length);
            copyRange.push_back(Now() - t0);
        }
    }

    const SStats copy = Stats(copies);
    std::string n = std::to_string(lines);
    Report("Tab on " + n + " selected lines", Stats(tab) * 1e3, "ms", "memcpy of the whole text",
           copy * 1e3, 3);
    Report("  its Undo", Stats(tabUndo) * 1e3, "ms", "memcpy of the whole text", copy * 1e3, 3);
    Report("Shift+Tab on " + n + " selected lines", Stats(shiftTab) * 1e3, "ms",
           "memcpy of the whole text", copy * 1e3, 3);
    Report("  its Undo", Stats(shiftTabUndo) * 1e3, "ms", "memcpy of the whole text", copy * 1e3,
           3);
    Report("  of which CText::Replace of the block alone", Stats(replaceAlone) * 1e3, "ms",
           "memcpy of the whole text", copy * 1e3, 0);
    Report("  and each copy of the block for the undo record", Stats(copyRange) * 1e3, "ms",
           "memcpy of the whole text", copy * 1e3, 0);
    Report("  frame flush after Tab (painter's share)", Stats(flush) * 1e3, "ms",
           "memcpy of the whole text", copy * 1e3, 0);
    Note("(Tab writes three new buffers of the text's size: the block, which the undo record");
    Note(" keeps, the undo record's copy of the old lines, and the text's own grown buffer;");
    Note(" each pays for the first touch of its pages, as the baseline's does)");
}

} // namespace Bench
} // namespace Inkwell
