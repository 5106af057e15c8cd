// Prints what the frame renderer costs: per keystroke, per inserted line in
// a long document, per edit of a long modify block (with the queue
// collapse), and how the merge grows with the number of queued frames when
// nothing collapses. Figures are medians of several runs.
#include "editor-control/view/frames/CTextRenderer.h"
#include "editor-control/view/frames/FrameMerge.h"

#include <algorithm>
#include "editor-control/bench/BenchSupport.h"

#include <cstdio>
#include <functional>
#include <vector>

using Inkwell::CDrawOp;
using Inkwell::CFrame;
using Inkwell::CTextRenderer;

namespace {

const int LineCount = 1000000;
const int Width = 200;

using Inkwell::Bench::Report;
using Inkwell::Bench::SStats;
using Inkwell::Bench::TimeRuns;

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
    const SStats key = TimeRuns(5, [&] {
        CTextRenderer r;
        for (int i = 0; i < keystrokes; ++i) {
            r.Reset();
            r.DrawFrameStart();
            r.Redraw(10, 500, Width, 1);
            r.DrawFrameEnd();
            r.FlushFrames();
        }
    });
    Report("keystroke (one redraw, report and flush)", key / keystrokes * 1e6, "us", "", 0, 0);

    const int enters = 2000;
    const SStats enter = TimeRuns(5, [&] {
        CTextRenderer r;
        for (int i = 0; i < enters; ++i) {
            r.Reset();
            ReportNewLine(r, 500 + i);
            r.FlushFrames();
        }
    });
    Report("line break in a " + std::to_string(LineCount) + "-line text (report and flush)",
           enter / enters * 1e6, "us", "", 0, 0);

    const int edits = 100000;
    const SStats block = TimeRuns(5, [&] {
        CTextRenderer r;
        r.Reset();
        for (int i = 0; i < edits; ++i)
            ReportNewLine(r, i * 3);
        r.FlushFrames();
    });
    Report("modify block of " + std::to_string(edits) + " line breaks (collapses after " +
               std::to_string(CTextRenderer::CollapseFrameCount) + " frames)",
           block * 1e3, "ms", "", 0, 0);
    Report("  per edit", block / edits * 1e6, "us", "", 0, 0);

    std::printf("merge of N queued line-break frames without a collapse:\n");
    for (int n : {16, 32, 64, 256, 1024}) {
        tlib::TArray<CFrame> frames;
        for (int i = 0; i < n; ++i)
            frames.Add(NewLineFrame(i * 3));
        tlib::TFastArray<CDrawOp> merged;
        const SStats t = TimeRuns(3, [&] { Inkwell::MergeFrames(frames, merged); });
        Report("  N = " + std::to_string(n) + " (" + std::to_string(merged._GetCount()) +
                   " operations out)",
               t * 1e3, "ms", "", 0, 0);
    }
    return 0;
}
