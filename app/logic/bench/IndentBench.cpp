// Prints what the indentation conversions cost in the real editor control
// (JInkwell from Inkwell.dll in a form on the display; run it under Wine
// with a display): Convert Leading Spaces and Convert Tabs, each with its
// Undo and its Redo, on generated documents of indented lines, beside the
// load of the same text (SetBuffer) as the baseline. Medians of three runs.
//
// The conversions must be linear: the time for 1,000,000 lines may be at
// most 6 times that for 250,000 (a quadratic cost would give about 16), and
// the time per line is printed for 10,000 lines too.
//
//   indent_bench.exe [--quick]     (--quick: smaller sizes, no verdicts)
#include "app/logic/CInkwellIndentEditor.h"
#include "app/logic/IndentConversion.h"

#include "base/TException.h"
#include "base/WinApi.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/Form.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / frequency;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Lines indented by spaces and by tabs, some with tabs inside.
std::wstring MakeDocument(int lines) {
    static const wchar_t* const shapes[] = {L"        int value = compute(a, b);\n",
                                            L"\t\treturn value;\n",
                                            L"    if (x)\t// note\n",
                                            L"\n",
                                            L"            call(one, two, three);\n",
                                            L"\t    mixed\tindent\n"};
    std::wstring text;
    text.reserve(size_t(lines) * 28);
    for (int i = 0; i < lines; ++i)
        text += shapes[i % 6];
    return text;
}

struct SFigures {
    double load, convert, undo, redo;
};

SFigures Measure(JInkwell& ink, const std::wstring& text, bool spaces) {
    std::vector<double> load, convert, undo, redo;
    CInkwellIndentEditor editor(ink);
    for (int run = 0; run < 3; ++run) {
        double t0 = Now();
        ink.SetBuffer(text.c_str(), int(text.size()));
        fw::Application().ProcessMessages();
        double t1 = Now();
        ink.ClearUndoBuffers();
        ink.SetCursorLocation(Inkwell::CTextLocation(0, ink.GetNumLines() / 2));
        double t2 = Now();
        if (spaces)
            ConvertLeadingSpaces(editor, 4);
        else
            ConvertTabsToSpaces(editor, 4);
        fw::Application().ProcessMessages();
        double t3 = Now();
        ink.Undo();
        fw::Application().ProcessMessages();
        double t4 = Now();
        ink.Redo();
        fw::Application().ProcessMessages();
        double t5 = Now();
        load.push_back(t1 - t0);
        convert.push_back(t3 - t2);
        undo.push_back(t4 - t3);
        redo.push_back(t5 - t4);
    }
    return {Median(load), Median(convert), Median(undo), Median(redo)};
}

int Run(bool quick) {
    fw::TForm* form = new fw::TForm(nullptr);
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    JInkwell* ink = new JInkwell(form);
    ink->SetParent(form);
    ink->SetAlign(fw::alClient);

    const int sizes[] = {quick ? 2000 : 10000, quick ? 25000 : 250000, quick ? 100000 : 1000000};
    bool met = true;
    for (bool spaces : {true, false}) {
        const char* name = spaces ? "Convert Leading Spaces (4)" : "Convert Tabs (4)";
        std::printf("%s\n", name);
        std::printf("  %10s %12s %12s %12s %12s   (ms; ns per line)\n", "lines", "load", "convert",
                    "undo", "redo");
        SFigures figures[3];
        for (int i = 0; i < 3; ++i) {
            std::wstring text = MakeDocument(sizes[i]);
            figures[i] = Measure(*ink, text, spaces);
            const SFigures& f = figures[i];
            double perLine = 1e9 / sizes[i];
            std::printf("  %10d %7.1f;%4.0f %7.1f;%4.0f %7.1f;%4.0f %7.1f;%4.0f\n", sizes[i],
                        f.load * 1e3, f.load * perLine, f.convert * 1e3, f.convert * perLine,
                        f.undo * 1e3, f.undo * perLine, f.redo * 1e3, f.redo * perLine);
        }
        double scale = double(sizes[2]) / sizes[1];
        auto ratio = [&](double SFigures::*field) { return figures[2].*field / figures[1].*field; };
        std::printf("  ratio %d / %d lines (x%.0f in size): convert %.2f, undo %.2f, redo %.2f, "
                    "load %.2f\n",
                    sizes[2], sizes[1], scale, ratio(&SFigures::convert), ratio(&SFigures::undo),
                    ratio(&SFigures::redo), ratio(&SFigures::load));
        if (!quick) {
            bool ok = ratio(&SFigures::convert) <= 6 && ratio(&SFigures::undo) <= 6 &&
                      ratio(&SFigures::redo) <= 6;
            std::printf("  target (each ratio at most 6): %s\n", ok ? "met" : "NOT MET");
            met = met && ok;
        }
    }
    ink->Free();
    form->Free();
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    try {
        return Run(quick);
    } catch (const fw::Exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.Message().c_str());
    } catch (const tlib::TException& e) {
        std::fprintf(stderr, "failed: %ls\n", e.GetMessage());
    }
    return 2;
}
