// Prints what the editor control costs through its real window, as the
// editor program uses it: JInkwell from Inkwell.dll in a shown framework
// form on the display (run it under Wine with a display), against baselines.
//
// 1. Typing: the time from a WM_CHAR posted to the control's window to the
//    end of its painting (the message dispatched by the framework's loop and
//    the window's update region empty again), median over many keystrokes,
//    on a document of 2,000 lines and on one of 1,000,000 lines. The long
//    document may cost at most twice the short one.
// 2. A modify block of 100,000 line replacements (BeginModify, one
//    ReplaceLine per line, EndModify and the painting that follows) against
//    the same edits on the editing engine alone (this program's own copy of
//    the engine: CTextEditor with an operation open, no frame renderer, no
//    window). The control may cost at most three times the engine.
//
//   inkwell_bench.exe [--quick]     (--quick: smaller sizes, no verdicts)
#include "base/TException.h"
#include "base/TString.h"
#include "base/WinApi.h"
#include "editor-control/text/CCellMetrics.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/Form.h"

#include <algorithm>
#include "editor-control/bench/BenchSupport.h"

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Inkwell::Bench::Note;
using Inkwell::Bench::Now;
using Inkwell::Bench::Report;
using Inkwell::Bench::SStats;
using Inkwell::Bench::Stats;

tlib::TString T(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

// count lines of program text, some indented with tabs, none ending in
// spaces (the text is stored as given).
std::wstring Document(int count) {
    std::wstring text;
    text.reserve(static_cast<size_t>(count) * 40);
    for (int i = 0; i < count; ++i) {
        const std::wstring n = std::to_wstring(i);
        switch (i % 4) {
        case 0:
            text += L"static int step" + n + L"(int a, int b)\n";
            break;
        case 1:
            text += L"\tint value" + n + L" = compute(a, b);\n";
            break;
        case 2:
            text += L"\t\treturn value" + n + L" * 2;\t// done\n";
            break;
        default:
            text += L"}\n";
            break;
        }
    }
    return text;
}

// Every line of the text in capitals (the same length).
std::vector<tlib::TString> UpperLines(const std::wstring& doc) {
    std::vector<tlib::TString> lines;
    size_t start = 0;
    while (start < doc.size()) {
        const size_t end = doc.find(L'\n', start);
        std::wstring line = doc.substr(start, end - start);
        for (wchar_t& c : line)
            c = static_cast<wchar_t>(std::towupper(c));
        lines.push_back(T(line));
        start = end + 1;
    }
    return lines;
}

// The form with the control, shown and focused, as a document window holds
// it.
class CWindow {
public:
    CWindow() {
        form = new fw::TForm(nullptr);
        form->SetCaption("inkwell_bench");
        form->SetBounds(0, 0, 1024, 740);
        editor = new JInkwell(form);
        editor->SetParent(form);
        editor->SetAlign(fw::alClient);
        form->Show();
        SetForegroundWindow(form->Handle());
        editor->SetFocus();
        Settle();
    }
    ~CWindow() {
        form->Free();
        fw::Application().ProcessMessages();
    }
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Dispatches what is queued (the paint messages too) until the
    // control's window has nothing left to paint.
    void Settle() {
        HWND window = editor->Handle();
        for (;;) {
            fw::Application().ProcessMessages();
            if (!GetUpdateRect(window, nullptr, FALSE))
                return;
        }
    }

    fw::TForm* form = nullptr;
    JInkwell* editor = nullptr;
};

// --- 1. Typing -----------------------------------------------------------------------

struct STyping {
    SStats typed;  // a character (us)
    SStats erased; // the Backspace key (us)
    bool focused = false;
};

STyping TypingMedians(CWindow& w, int lines, int keystrokes) {
    const std::wstring doc = Document(lines);
    w.editor->SetBuffer(doc.c_str(), static_cast<int>(doc.size()));
    const int line = lines / 2 + 1; // a line "\tint value... = compute(a, b);"
    w.editor->SetViewLine(line - 10);
    w.editor->SetCursorLocation(Inkwell::CTextLocation(5, line));
    w.Settle();
    const tlib::TString before = w.editor->GetLine(line);
    STyping result;
    result.focused = w.editor->HasKeyboardFocus();
    HWND window = w.editor->Handle();
    std::vector<double> typed, erased;
    for (int i = 0; i < keystrokes; ++i) {
        // A character, then the Backspace key: the document stays the same.
        double t0 = Now();
        PostMessageW(window, WM_CHAR, i % 2 ? L'x' : L'y', 1);
        w.Settle();
        typed.push_back((Now() - t0) * 1e6);
        t0 = Now();
        PostMessageW(window, WM_KEYDOWN, VK_BACK, 1);
        w.Settle();
        erased.push_back((Now() - t0) * 1e6);
    }
    const tlib::TString after = w.editor->GetLine(line);
    if (after != before || w.editor->GetNumLines() != lines)
        Note("THE DOCUMENT CHANGED: " + std::to_string(w.editor->GetNumLines()) + " lines, \"" +
             std::string(after.GetData(), after.GetData() + after.length) + "\" was \"" +
             std::string(before.GetData(), before.GetData() + before.length) + "\"");
    result.typed = Stats(typed);
    result.erased = Stats(erased);
    return result;
}

void RunTyping(bool quick) {
    std::printf("\n== Typing through the window: posted WM_CHAR to the end of its painting ==\n");
    const int keystrokes = quick ? 40 : 300;
    const int longLines = quick ? 100000 : 1000000;
    CWindow w;
    Note("form 1024 x 740, the control filling its client area; " + std::to_string(keystrokes) +
         " characters, each followed by the Backspace key, in the middle of each document");
    // Warm up (fonts, bitmaps, the code's first run).
    TypingMedians(w, 2000, 20);
    const STyping small = TypingMedians(w, 2000, keystrokes);
    const STyping large = TypingMedians(w, longLines, keystrokes);
    if (!small.focused || !large.focused)
        Note("WARNING: the control did not have the keyboard focus");
    const std::string longName =
        longLines == 1000000 ? "1,000,000 lines" : std::to_string(longLines / 1000) + ",000 lines";
    Report("2,000 lines: a typed character", small.typed, "us", "", 0, 0);
    Report("2,000 lines: the Backspace key", small.erased, "us", "", 0, 0);
    Report(longName + ": a typed character", large.typed, "us", "2,000 lines", small.typed, 2);
    Report(longName + ": the Backspace key", large.erased, "us", "2,000 lines", small.erased, 2);
}

// --- 2. Modify block --------------------------------------------------------------------

// The block on the engine alone; with frames, the engine reports what
// changed on the screen to a frame renderer too (the control's share that
// needs no window).
double EngineBlock(const std::wstring& doc, const std::vector<tlib::TString>& upper, bool frames) {
    Inkwell::CTextRenderer renderer;
    Inkwell::CTextEditor editor;
    std::unique_ptr<Inkwell::CText> text(
        new Inkwell::CText(&editor, doc.data(), static_cast<int>(doc.size()), nullptr));
    editor.Initialise(nullptr, frames ? &renderer : nullptr, false);
    editor.SetText(text.get(), false);
    editor.SetWindowSize(1000, 700);
    const double t0 = Now();
    editor.BeginOperation(0);
    for (int i = 0; i < static_cast<int>(upper.size()); ++i)
        text->ReplaceLine(i, upper[i]);
    editor.EndOperation();
    renderer.FlushFrames();
    const double t = Now() - t0;
    text.reset();
    return t;
}

struct SBlock {
    double total = 0;  // BeginModify .. the window painted
    double edits = 0;  // the ReplaceLine calls
    double end = 0;    // EndModify (the engine's end, the view change, the paint)
    double settle = 0; // what was left to paint after EndModify
};

SBlock ControlBlock(CWindow& w, const std::wstring& doc, const std::vector<tlib::TString>& upper) {
    w.editor->SetBuffer(doc.c_str(), static_cast<int>(doc.size()));
    w.editor->SetViewLine(static_cast<int>(upper.size()) / 2);
    w.Settle();
    SBlock b;
    const double t0 = Now();
    w.editor->BeginModify();
    for (int i = 0; i < static_cast<int>(upper.size()); ++i)
        w.editor->ReplaceLine(i, upper[i]);
    const double t1 = Now();
    w.editor->EndModify();
    const double t2 = Now();
    w.Settle();
    const double t3 = Now();
    b.total = t3 - t0;
    b.edits = t1 - t0;
    b.end = t2 - t1;
    b.settle = t3 - t2;
    if (w.editor->GetLine(0) != upper[0] ||
        w.editor->GetNumLines() != static_cast<int>(upper.size()))
        Note("THE CONTROL'S TEXT IS NOT THE EXPECTED ONE");
    return b;
}

void RunModifyBlock(bool quick) {
    const int lines = quick ? 10000 : 100000;
    const int runs = quick ? 3 : 5;
    std::printf("\n== A modify block of %d line replacements ==\n", lines);
    const std::wstring doc = Document(lines);
    const std::vector<tlib::TString> upper = UpperLines(doc);
    Note(std::to_string(doc.size()) +
         " units; every line replaced by itself in capitals; median of " + std::to_string(runs) +
         " runs");
    // The engine's cell as the control measures it does not matter here:
    // the view only decides which lines are visible.
    Inkwell::CCellMetrics::SetForTesting(8, 16);
    std::vector<double> engine, withFrames;
    for (int r = 0; r < runs; ++r) {
        engine.push_back(EngineBlock(doc, upper, false));
        withFrames.push_back(EngineBlock(doc, upper, true));
    }
    CWindow w;
    std::vector<double> total, edits, end, settle;
    for (int r = 0; r < runs; ++r) {
        const SBlock b = ControlBlock(w, doc, upper);
        total.push_back(b.total);
        edits.push_back(b.edits);
        end.push_back(b.end);
        settle.push_back(b.settle);
    }
    const SStats base = Stats(engine) * 1e3;
    Report("JInkwell: BeginModify .. painted", Stats(total) * 1e3, "ms", "the engine alone", base,
           3);
    Report("  of which the ReplaceLine calls", Stats(edits) * 1e3, "ms", "the engine alone", base,
           0);
    Report("  of which EndModify (with its paint)", Stats(end) * 1e3, "ms", "the engine alone",
           base, 0);
    Report("  of which painting left after it", Stats(settle) * 1e3, "ms", "the engine alone", base,
           0);
    Report("the engine with a frame renderer, no window", Stats(withFrames) * 1e3, "ms",
           "the engine alone", base, 0);
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
    Inkwell::Bench::SetTargetsApply(!quick);
    try {
        fw::Application().SetTitle("inkwell_bench");
        std::printf("Inkwell.dll through its window (JInkwell in a framework form)%s\n",
                    quick ? " - quick run, no verdicts" : "");
        RunTyping(quick);
        RunModifyBlock(quick);
    } catch (const fw::Exception& e) {
        std::printf("FAILED: %s\n", e.Message().c_str());
        return 1;
    } catch (const tlib::TException&) {
        std::printf("FAILED (base library exception)\n");
        return 1;
    }
    return 0;
}
