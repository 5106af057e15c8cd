// Figures of the text buffer (CText): building from a large text, memory,
// typing inside a line, the write-back when typing moves to another line,
// and, for information, a line split and a block of ReplaceLines.
#include "TextBenchSupport.h"

#include "editor-control/text/CText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace Inkwell {
namespace Bench {
namespace {

// Keeps results alive so that the compiler cannot drop the work.
volatile int g_sink;

std::string Mb(size_t units) {
    char s[32];
    std::snprintf(s, sizeof s, "%.0f MB", units * 2.0 / 1e6);
    return s;
}

int CountLines(const std::wstring& doc) {
    return static_cast<int>(std::count(doc.begin(), doc.end(), L'\n'));
}

std::unique_ptr<CText> Build(const std::wstring& doc, ITextEventHandler* handler) {
    return std::unique_ptr<CText>(
        new CText(handler, doc.data(), static_cast<int>(doc.size()), nullptr));
}

// A text built from a generated document (which is freed again).
std::unique_ptr<CText> BuildDocument(size_t units, unsigned seed, ITextEventHandler* handler) {
    return Build(MakeDocument(units, seed), handler);
}

// A line at or after from with at least n characters.
int LineWithLength(const CText& t, int from, int n) {
    int y = from;
    while (t.GetLineTextLength(y) < n)
        ++y;
    return y;
}

void BenchBuild(size_t units, int runs) {
    std::wstring doc = MakeDocument(units, 1);
    const size_t bytes = doc.size() * sizeof(wchar_t);
    const int lines = CountLines(doc);
    CQuietHandler handler;

    // Timed as the build is: the new buffer is made and filled inside the
    // timed region and freed outside it.
    std::vector<double> freshTimes;
    for (int i = 0; i < runs; ++i) {
        const double t0 = Now();
        std::unique_ptr<wchar_t[]> copy(new wchar_t[doc.size()]);
        std::memcpy(copy.get(), doc.data(), bytes);
        freshTimes.push_back(Now() - t0);
        g_sink = copy[doc.size() / 2];
    }
    SStats fresh = Stats(freshTimes);
    std::unique_ptr<wchar_t[]> warmCopy(new wchar_t[doc.size()]);
    std::memcpy(warmCopy.get(), doc.data(), bytes);
    SStats warm = TimeRuns(runs, [&] {
        std::memcpy(warmCopy.get(), doc.data(), bytes);
        g_sink = warmCopy[doc.size() / 3];
    });
    warmCopy.reset();

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t0 = Now();
        std::unique_ptr<CText> t = Build(doc, &handler);
        times.push_back(Now() - t0);
        g_sink = t->GetLineCount();
    }
    SStats build = Stats(times);

    char figure[96];
    std::snprintf(figure, sizeof figure, "build CText from %s (%.2f M lines)", Mb(units).c_str(),
                  lines / 1e6);
    Report(figure, build * 1e3, "ms", "memcpy into a new buffer", fresh * 1e3, 5);
    Report("  the same", build * 1e3, "ms", "memcpy into a touched buffer", warm * 1e3, 5);
    Note("(a new buffer pays for the first touch of each of its pages, as the buffer of");
    Note(" a new CText does; the touched buffer shows the copy alone)");

    double before = PrivateBytes();
    std::unique_ptr<CText> t = Build(doc, &handler);
    double used = PrivateBytes() - before;
    double expected = static_cast<double>(doc.size()) * 2 + 8.0 * lines;
    Report("memory after construction (private bytes)", used / 1e6, "MB", "units x 2 + 8 x lines",
           expected / 1e6, 1.15);
}

// Nanoseconds per keystroke (an insert or a removal) inside a line that is
// already in the line buffer.
SStats KeystrokeNs(size_t units, int runs) {
    CQuietHandler handler;
    std::unique_ptr<CText> t = BuildDocument(units, 2, &handler);
    int line = LineWithLength(*t, t->GetLineCount() / 2, 20);
    t->InsertChar(L'x', 10, line);
    t->RemoveChar(10, line);
    const int pairs = 200000;
    SStats seconds = TimeRuns(runs, [&] {
        for (int k = 0; k < pairs; ++k) {
            t->InsertChar(L'x', 10, line);
            t->RemoveChar(10, line);
        }
    });
    g_sink = t->GetTextLength();
    return seconds / (2.0 * pairs) * 1e9;
}

void BenchKeystroke(size_t small, size_t large, int runs) {
    SStats ks = KeystrokeNs(small, runs);
    SStats kl = KeystrokeNs(large, runs);
    Report("keystroke inside a line, " + Mb(large) + " document", kl, "ns",
           "the same, " + Mb(small) + " document", ks, 1.5);
}

// The first keystroke on another line after an edit writes the edited line
// back: the text after it moves by the size difference. Four keystrokes on
// lines A and B cycle through +1 and -1 differences on both lines.
void BenchWriteBack(size_t units, int runs) {
    CQuietHandler handler;
    std::unique_ptr<CText> t = BuildDocument(units, 3, &handler);
    const int a = LineWithLength(*t, 10, 4);
    const int b = LineWithLength(*t, a + 10, 4);
    const size_t tail = static_cast<size_t>(t->GetTextSize() - t->GetIndex(0, a + 1));
    t->InsertChar(L'x', 0, a); // A: one longer than stored

    std::vector<double> times;
    for (int r = 0; r < runs * 4; ++r) {
        double t0 = Now();
        switch (r % 4) {
        case 0:
            t->InsertChar(L'x', 0, b); // writes A back (+1)
            break;
        case 1:
            t->RemoveChar(0, a); // writes B back (+1)
            break;
        case 2:
            t->RemoveChar(0, b); // writes A back (-1)
            break;
        case 3:
            t->InsertChar(L'x', 0, a); // writes B back (-1)
            break;
        }
        times.push_back(Now() - t0);
    }
    SStats writeBack = Stats(times);

    std::unique_ptr<wchar_t[]> buf(new wchar_t[tail + 1]);
    std::fill(buf.get(), buf.get() + tail + 1, L'a');
    times.clear();
    for (int r = 0; r < runs * 4; ++r) {
        double t0 = Now();
        if (r % 2 == 0)
            std::memmove(buf.get() + 1, buf.get(), tail * sizeof(wchar_t));
        else
            std::memmove(buf.get(), buf.get() + 1, tail * sizeof(wchar_t));
        times.push_back(Now() - t0);
    }
    SStats move = Stats(times);
    g_sink = buf[tail / 2];
    Report("first keystroke on another line (write-back), " + Mb(units), writeBack * 1e3, "ms",
           "memmove of the text after the line", move * 1e3, 2);
}

// For information: Enter and its undo near the top of a large text (a line
// split and a join: one move of the text after it and of the line index).
void BenchSplit(size_t units, int runs) {
    CQuietHandler handler;
    std::unique_ptr<CText> t = BuildDocument(units, 4, &handler);
    const int a = LineWithLength(*t, 10, 8);
    t->SplitLine(4, a); // grows the buffer once, outside the timing
    t->JoinLine(4, a);
    SStats split = TimeRuns(runs * 2, [&] {
        t->SplitLine(4, a);
        t->JoinLine(4, a);
    });
    const size_t tail = static_cast<size_t>(t->GetTextSize());
    std::unique_ptr<wchar_t[]> buf(new wchar_t[tail + 1]);
    std::fill(buf.get(), buf.get() + tail + 1, L'a');
    SStats move = TimeRuns(runs * 2, [&] {
        std::memmove(buf.get() + 1, buf.get(), tail * sizeof(wchar_t));
        std::memmove(buf.get(), buf.get() + 1, tail * sizeof(wchar_t));
    });
    Report("Enter + join near the top, " + Mb(units), split * 1e3, "ms", "two memmoves of the text",
           move * 1e3, 0);
}

// For information: one ReplaceLines over 100,000 lines (as indenting a
// selection does), with the copy of the old lines that undo keeps.
void BenchBlock(size_t units, int runs, int count) {
    CQuietHandler handler;
    std::unique_ptr<CText> t = BuildDocument(units, 5, &handler);
    const int first = 10;
    std::vector<tlib::TString> indented(count);
    for (int k = 0; k < count; ++k) {
        std::wstring line = L"\t";
        line.append(t->GetLineText(first + k), t->GetLineTextSize(first + k));
        indented[k] = tlib::TString(static_cast<uint32_t>(line.size()), line.data());
    }
    t->GetBuffer();
    SStats block = TimeRuns(runs, [&] {
        tlib::TString old =
            t->CopyRange(CTextLocation(0, first), CTextLocation(0, first + count), nullptr);
        t->ReplaceLines(first, count, indented.data(), count);
        g_sink = static_cast<int>(old.length);
    });
    const size_t all = static_cast<size_t>(t->GetTextSize());
    std::unique_ptr<wchar_t[]> buf(new wchar_t[all]);
    SStats copy = TimeRuns(runs, [&] {
        std::memcpy(buf.get(), t->GetBuffer(), all * sizeof(wchar_t));
        g_sink = buf[all / 2];
    });
    char figure[96];
    std::snprintf(figure, sizeof figure, "ReplaceLines of %d lines + CopyRange, %s", count,
                  Mb(units).c_str());
    Report(figure, block * 1e3, "ms", "memcpy of the whole text", copy * 1e3, 0);
}

} // namespace

void RunTextBufferBench(bool quick) {
    const size_t mb = 500000; // units in 1 MB of UTF-16
    const int runs = quick ? 3 : 5;
    Section("text buffer (CText)");
    BenchBuild(quick ? 10 * mb : 100 * mb, runs);
    BenchKeystroke(mb, quick ? 20 * mb : 200 * mb, quick ? 3 : 7);
    BenchWriteBack(quick ? 10 * mb : 100 * mb, runs);
    BenchSplit(quick ? 10 * mb : 100 * mb, runs);
    BenchBlock(quick ? 10 * mb : 100 * mb, runs, quick ? 10000 : 100000);
}

} // namespace Bench
} // namespace Inkwell
