// A modify block: many line replacements in one operation, as a plug-in or
// a conversion makes them (BeginOperation(0), the edits straight on the text,
// EndOperation), from the top down and from the bottom up. They merge into
// one change of one undo record; the figures show that each edit costs the
// same however many came before it.
//
// The replacements keep each line's length (a case conversion), so the text
// after a line never moves and what is left is the engine's own share. The
// same edits on the text alone, without the engine and its undo record, are
// the baseline.
#include "TextBenchSupport.h"

#include "editor-control/text/CCellMetrics.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/frames/CTextRenderer.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace Inkwell {
namespace Bench {

namespace {

// The new text of every line: the old one in capitals.
std::vector<tlib::TString> UpperLines(const std::wstring& doc) {
    std::vector<tlib::TString> lines;
    size_t start = 0;
    while (start < doc.size()) {
        size_t end = doc.find(L'\n', start);
        std::wstring line = doc.substr(start, end - start);
        for (wchar_t& c : line)
            c = static_cast<wchar_t>(std::towupper(c));
        lines.push_back(tlib::TString(static_cast<uint32_t>(line.size()), line.data()));
        start = end + 1;
    }
    return lines;
}

// The replacements of count lines at a time, from the top (or the bottom).
void ReplaceAll(CText& text, const std::vector<tlib::TString>& lines, int count, bool up) {
    const int n = static_cast<int>(lines.size());
    const int blocks = (n + count - 1) / count;
    for (int k = 0; k < blocks; ++k) {
        const int y = (up ? blocks - 1 - k : k) * count;
        text.ReplaceLines(y, std::min(count, n - y), &lines[y], std::min(count, n - y));
    }
}

struct SFigures {
    SStats block; // the edits inside BeginOperation .. EndOperation
    SStats flush; // the renderer's frames afterwards
    SStats undo;
    SStats redo;
};

SFigures TimeEngine(const std::wstring& doc, const std::vector<tlib::TString>& lines, int count,
                    bool up, bool withRenderer, int runs, bool* restored) {
    std::vector<double> block, flush, undo, redo;
    *restored = true;
    for (int r = 0; r < runs; ++r) {
        CTextRenderer renderer;
        CTextEditor editor;
        std::unique_ptr<CText> text(
            new CText(&editor, doc.data(), static_cast<int>(doc.size()), nullptr));
        editor.Initialise(nullptr, withRenderer ? &renderer : nullptr, false);
        editor.SetText(text.get(), false);
        editor.SetWindowSize(100 * 8, 40 * 16);
        renderer.FlushFrames();

        double t0 = Now();
        editor.BeginOperation(0);
        ReplaceAll(*text, lines, count, up);
        editor.EndOperation();
        block.push_back(Now() - t0);
        t0 = Now();
        renderer.FlushFrames();
        flush.push_back(Now() - t0);

        t0 = Now();
        editor.Undo();
        undo.push_back(Now() - t0);
        renderer.FlushFrames();
        const wchar_t* b = text->GetBuffer();
        *restored = *restored && text->GetTextSize() == static_cast<int>(doc.size()) &&
                    std::wstring(b, b + text->GetTextSize()) == doc;
        t0 = Now();
        editor.Redo();
        redo.push_back(Now() - t0);
        renderer.FlushFrames();
        text.reset();
    }
    return {Stats(block), Stats(flush), Stats(undo), Stats(redo)};
}

SStats TimeTextAlone(const std::wstring& doc, const std::vector<tlib::TString>& lines, int count,
                     bool up, int runs) {
    std::vector<double> times;
    CQuietHandler quiet;
    for (int r = 0; r < runs; ++r) {
        CText text(&quiet, doc.data(), static_cast<int>(doc.size()), nullptr);
        double t0 = Now();
        ReplaceAll(text, lines, count, up);
        times.push_back(Now() - t0);
    }
    return Stats(times);
}

void Run(const std::wstring& doc, const std::vector<tlib::TString>& lines, int count, bool up,
         int runs) {
    const int n = static_cast<int>(lines.size());
    const int edits = (n + count - 1) / count;
    bool restored = false;
    SFigures e = TimeEngine(doc, lines, count, up, true, runs, &restored);
    bool restoredAlone = false;
    SFigures bare = TimeEngine(doc, lines, count, up, false, runs, &restoredAlone);
    SStats alone = TimeTextAlone(doc, lines, count, up, runs);
    std::string what = "modify block of " + std::to_string(edits) +
                       (count == 1 ? " line replacements"
                                   : " ReplaceLines of " + std::to_string(count) + " lines") +
                       (up ? ", bottom up" : "");
    Report(what, e.block * 1e3, "ms", "the same edits without undo", alone * 1e3, 0);
    Report("  per edit", e.block / edits * 1e6, "us", "the same edits without undo",
           alone / edits * 1e6, 0);
    Report("  of which the engine without the frame renderer", bare.block / edits * 1e6, "us",
           "the same edits without undo", alone / edits * 1e6, 0);
    Report("  frame flush afterwards (painter's share)", e.flush * 1e3, "ms",
           "the same edits without undo", alone * 1e3, 0);
    Report("  its Undo", e.undo * 1e3, "ms", "the same edits without undo", alone * 1e3, 0);
    Report("  its Redo", e.redo * 1e3, "ms", "the same edits without undo", alone * 1e3, 0);
    if (!restored || !restoredAlone)
        Note("UNDO DID NOT RESTORE THE TEXT");
}

} // namespace

void RunModifyBlockBench(bool quick) {
    Section("modify block (CTextEditor, one undo record)");
    CCellMetrics::SetForTesting(8, 16);
    const int lines = quick ? 10000 : 100000;
    const int runs = quick ? 3 : 5;
    // As the text stores it, so that undo can be checked against it.
    const std::wstring doc = MakeStoredLines(lines, 11);
    std::vector<tlib::TString> upper = UpperLines(doc);
    Note(std::to_string(lines) + " lines, " + std::to_string(doc.size()) +
         " units; every line replaced by itself in capitals (same length)");
    Run(doc, upper, 1, false, runs);
    Run(doc, upper, 1, true, runs);
    Run(doc, upper, 256, false, runs);
}

} // namespace Bench
} // namespace Inkwell
