// Typing in a very long line (a minified file, a log): one keystroke on a
// line of 20,000,000 characters near its start and near its end, against the
// same keystroke on a short line. The engine runs as in the control, with
// the frame renderer (flushed after each keystroke, outside the timing) and
// a fixed character cell; the view is 100 x 40 cells and follows the cursor.
//
// Also: Backspace and Delete there, the same line among a million short
// lines (the widest line shrinking must not rescan them), and for
// information the middle of the line, a line with tabs, and the first
// keystroke, which loads the line into the edit buffer.
#include "TextBenchSupport.h"

#include "editor-control/text/CCellMetrics.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/frames/CTextRenderer.h"

#include <memory>
#include <string>
#include <vector>

namespace Inkwell {
namespace Bench {

namespace {

enum EKey { kType, kBackspace, kDelete };

// The median of keystrokes presses of key at (column, line), after one
// untimed keystroke there (the first loads the line into the edit buffer).
// *first receives that first keystroke's time.
SStats KeystrokeMedian(const std::wstring& doc, int line, int column, EKey key, int keystrokes,
                       double* first = nullptr) {
    SEngine e(doc);
    CTextEditor& ed = e.editor;
    ed.MoveCursor(column, line, false);
    e.renderer.FlushFrames();
    auto press = [&](int i) {
        switch (key) {
        case kType:
            ed.TypeChar(i % 2 ? L'x' : L'y');
            break;
        case kBackspace:
            ed.Backspace(false);
            break;
        case kDelete:
            ed.DeleteChar(false);
            break;
        }
    };
    double t0 = Now();
    press(0);
    if (first)
        *first = Now() - t0;
    e.renderer.FlushFrames();
    std::vector<double> times;
    for (int i = 1; i <= keystrokes; ++i) {
        t0 = Now();
        press(i);
        times.push_back(Now() - t0);
        e.renderer.FlushFrames();
    }
    return Stats(times);
}

// Lines of program text, as a short-line document.
std::wstring ShortLines(int count) {
    std::wstring text;
    text.reserve(static_cast<size_t>(count) * 44);
    for (int i = 0; i < count; ++i)
        text += L"\tint value" + std::to_wstring(i) + L" = compute(a, b, c);\n";
    return text;
}

} // namespace

void RunLongLineBench(bool quick) {
    Section("keystroke in a very long line (CTextEditor)");
    CCellMetrics::SetForTesting(8, 16);
    const int n = quick ? 2000000 : 20000000;
    const int keystrokes = quick ? 50 : 200;
    const int deletes = 30; // a run of Backspace or Delete, as long on both lines
    std::string count = quick ? "2,000,000" : "20,000,000";

    std::wstring shortDoc = ShortLines(2000);
    const int shortEnd = static_cast<int>(shortDoc.find(L'\n', shortDoc.find(L"value1000")) -
                                          shortDoc.rfind(L'\n', shortDoc.find(L"value1000")) - 1);
    std::wstring longLine(static_cast<size_t>(n), L'w');
    std::wstring longDoc = longLine + L"\n";
    // The same length with a tab every 1,000 characters.
    std::wstring tabbed = longDoc;
    for (size_t i = 500; i + 1 < tabbed.size(); i += 1000)
        tabbed[i] = L'\t';

    SStats shortType = KeystrokeMedian(shortDoc, 1000, 20, kType, keystrokes);
    double firstKey = 0;
    SStats startType = KeystrokeMedian(longDoc, 0, 10, kType, keystrokes, &firstKey);
    SStats endType = KeystrokeMedian(longDoc, 0, n - 10, kType, keystrokes);
    SStats middleType = KeystrokeMedian(longDoc, 0, n / 2, kType, keystrokes);
    SStats tabbedType = KeystrokeMedian(tabbed, 0, n - 10, kType, keystrokes);
    SStats shortBack = KeystrokeMedian(shortDoc, 1000, shortEnd + 3, kBackspace, deletes);
    SStats endBack = KeystrokeMedian(longDoc, 0, n, kBackspace, deletes);
    SStats startDelete = KeystrokeMedian(longDoc, 0, 10, kDelete, deletes);
    longDoc.clear();
    tabbed.clear();

    // The long line in the middle of a document of many short lines.
    const int many = quick ? 100000 : 1000000;
    std::wstring manyDoc = ShortLines(many / 2) + longLine + L"\n" + ShortLines(many / 2);
    longLine.clear();
    SStats manyType = KeystrokeMedian(manyDoc, many / 2, n - 10, kType, keystrokes);
    SStats manyBack = KeystrokeMedian(manyDoc, many / 2, n, kBackspace, deletes);

    const std::string base = "keystroke on a short line";
    const std::string baseBack = "Backspace on a short line";
    const std::string on = "keystroke, " + count + "-char line";
    Note("short line: 2,000 lines of program text, typing at column 20 of line 1,000;");
    Note("Backspace and Delete: runs of " + std::to_string(deletes) + " keystrokes");
    Report(on + ", column 10", startType * 1e6, "us", base, shortType * 1e6, 2);
    Report(on + ", 10 before its end", endType * 1e6, "us", base, shortType * 1e6, 2);
    Report("  the same, in its middle", middleType * 1e6, "us", base, shortType * 1e6, 0);
    Report("  with a tab every 1,000, 10 before its end", tabbedType * 1e6, "us", base,
           shortType * 1e6, 0);
    Report("  among " + std::to_string(many) + " short lines, near its end", manyType * 1e6, "us",
           base, shortType * 1e6, 2);
    Report("Backspace at the end of the long line", endBack * 1e6, "us", baseBack, shortBack * 1e6,
           2);
    Report("  among " + std::to_string(many) + " short lines", manyBack * 1e6, "us", baseBack,
           shortBack * 1e6, 2);
    Report("Delete at column 10 of the long line", startDelete * 1e6, "us", baseBack,
           shortBack * 1e6, 2);
    Report("first keystroke on the long line (loads it)", firstKey * 1e6, "us", base,
           shortType * 1e6, 0);
    Note("(the line stays one array for its readers, so an edit moves the shorter side of");
    Note(" it, the characters before the change or those after: near either end a few, in");
    Note(" the middle half the line, one memmove. The first keystroke copies the line into");
    Note(" the edit buffer and finds its tabs; later ones only follow their changes)");
}

} // namespace Bench
} // namespace Inkwell
