// Prints what one keystroke costs the window objects: the editing command,
// the full repaint of every area's back bitmap with real GDI, and the
// presentation (on the screen model), median over many keystrokes, for a
// short and a long document and for a very long line seen from its start
// and from far inside it; "repaint only" is a view change that changed
// nothing (the painters' own share), the keystroke adds the engine's work,
// and "layout of line 1" is the text layout of the top line alone.
#include "PaintTestSupport.h"
#include "editor-control/text/CCellMetrics.h"
#include "editor-control/view/CGdiTextMeasurer.h"
#include "editor-control/view/CEditorWindowOutput.h"

#include <algorithm>
#include "editor-control/bench/BenchSupport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Inkwell::Bench::SStats;

// The spread of work(i) for i = 0 .. runs - 1, in microseconds.
template <class F> SStats Micros(int runs, F&& work) {
    int i = 0;
    return Inkwell::Bench::TimeRuns(runs, [&] { work(i++); }) * 1e6;
}

SStats Typing(InkwellTest::TestControl& c, int line, int column, int keystrokes) {
    c.View([&] { c.editor.MoveCursor(column, line, false); });
    return Micros(keystrokes,
                  [&](int i) { c.View([&] { c.editor.TypeChar(i % 2 ? L'x' : L'y'); }); });
}

std::wstring Lines(int count) {
    std::wstring text;
    text.reserve(static_cast<size_t>(count) * 44);
    for (int i = 0; i < count; ++i)
        text += L"\tint value" + std::to_wstring(i) + L" = compute(a, b, c);\n";
    return text;
}

void Document(const char* name, const std::wstring& text, int line, int column, int viewX) {
    InkwellTest::TestControl c;
    c.parts.gdi = true;
    c.system.paint = nullptr;
    c.hasFocus = true;
    Inkwell::CCellMetrics::SetMeasurer(&Inkwell::CGdiTextMeasurer::Instance());
    Inkwell::CCellMetrics::ResetForTesting();
    c.Start(1000, 700, text);
    c.Focus();
    if (viewX > 0)
        c.View([&] { c.editor.SetViewPosition(viewX, 0); });
    const SStats repaint = Micros(200, [&](int) { c.View([] {}); });
    // The text layout of one line (the part of the repaint that reads the
    // text): the first line at the view's left edge.
    auto* output =
        static_cast<Inkwell::CEditorWindowOutput*>(c.Area(Inkwell::EAreaRole::Editor)->GetOutput());
    tlib::TArray<tlib::TString> texts;
    tlib::TArray<Inkwell::STextColour> colours;
    const SStats layout = Micros(
        200, [&](int) { output->LayoutLine(0, viewX, c.editor.GetViewWidth(), texts, colours); });
    const SStats typing = Typing(c, line, column, 100);
    Inkwell::Bench::Section(name);
    Inkwell::Bench::Report("repaint only", repaint, "us", "", 0, 0);
    Inkwell::Bench::Report("per keystroke", typing, "us", "", 0, 0);
    Inkwell::Bench::Report("layout of line 1", layout, "us", "", 0, 0);
}

} // namespace

int main() {
    std::printf("Window objects: typing with full back-bitmap repaint (1000 x 700 client, GDI)\n");
    Document("2,000 lines, typing in line 1,000", Lines(2000), 1000, 20, 0);
    Document("1,000,000 lines, typing in line 500,000", Lines(1000000), 500000, 20, 0);
    std::wstring longLine(20000000, L'w');
    longLine += L"\n";
    Document("one line of 20,000,000 characters, column 10", longLine, 0, 10, 0);
    Document("the same line, view at column 10,000,000", longLine, 0, 10000010, 10000000);
    return 0;
}
