// Prints what the frame renderer costs: per keystroke, per inserted line in
// a long document, per edit of a long modify block (with the queue
// collapse), and how the merge grows with the number of queued frames when
// nothing collapses. Figures are medians of several runs.
#include "editor-control/view/frames/CTextRenderer.h"
#include "editor-control/view/frames/FrameMerge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using Inkwell::CDrawOp;
using Inkwell::CFrame;
using Inkwell::CTextRenderer;

namespace {

const int LineCount = 1000000;
const int Width = 200;

double MedianSeconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The frame of a line break at line l: the line redrawn, the lines below
// pushed down by one.
void ReportNewLine(CTextRenderer& r, int l) {
    r.DrawFrameStart();
    r.Redraw(0, l, Width, 1);
    r.Move(0, l + 2, Width, LineCount - l - 1, 0, l + 1, true);
    r.DrawFrameEnd();
}

CFrame NewLineFrame(int l) {
    CFrame f;
    f.AddDrawOp(CDrawOp::MakeRedraw(0, l, Width, 1), false);
    f.AddDrawOp(CDrawOp::MakeMove(0, l + 2, Width, LineCount - l - 1, 0, l + 1), true);
    f.Finish();
    return f;
}

} // namespace

int main() {
    const int keystrokes = 10000;
    const double key = MedianSeconds(5, [&] {
        CTextRenderer r;
        for (int i = 0; i < keystrokes; ++i) {
            r.Reset();
            r.DrawFrameStart();
            r.Redraw(10, 500, Width, 1);
            r.DrawFrameEnd();
            r.FlushFrames();
        }
    });
    std::printf("keystroke (one redraw, report and flush): %.2f us\n", key / keystrokes * 1e6);

    const int enters = 2000;
    const double enter = MedianSeconds(5, [&] {
        CTextRenderer r;
        for (int i = 0; i < enters; ++i) {
            r.Reset();
            ReportNewLine(r, 500 + i);
            r.FlushFrames();
        }
    });
    std::printf("line break in a %d-line text (report and flush): %.2f us\n", LineCount,
                enter / enters * 1e6);

    const int edits = 100000;
    const double block = MedianSeconds(5, [&] {
        CTextRenderer r;
        r.Reset();
        for (int i = 0; i < edits; ++i)
            ReportNewLine(r, i * 3);
        r.FlushFrames();
    });
    std::printf("modify block of %d line breaks (collapses after %d frames): %.2f ms, %.3f us "
                "per edit\n",
                edits, CTextRenderer::CollapseFrameCount, block * 1e3, block / edits * 1e6);

    std::printf("merge of N queued line-break frames without a collapse:\n");
    for (int n : {16, 32, 64, 256, 1024}) {
        tlib::TArray<CFrame> frames;
        for (int i = 0; i < n; ++i)
            frames.Add(NewLineFrame(i * 3));
        tlib::TFastArray<CDrawOp> merged;
        const double t = MedianSeconds(3, [&] { Inkwell::MergeFrames(frames, merged); });
        std::printf("  N = %4d: %9.3f ms (%.1f us per frame), %d operations out\n", n, t * 1e3,
                    t / n * 1e6, merged._GetCount());
    }
    return 0;
}
