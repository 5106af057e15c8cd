// The merged list of the frame renderer against the plain meaning of its
// frames, on a small grid of labelled cells.
//
// Frames apply one after the other. Within a frame every move reads the
// screen as it was before the frame; where a move writes, it supplies the
// cell; elsewhere the frame's redraws and the cells its moves vacated (with
// invalidateSource, unless a later operation of the frame covered them)
// become "fresh": repainted from the text. A fresh cell that a later frame
// moves stays fresh.
//
// The merged list is applied in order to the screen as it was before the
// first frame. It must give every cell the label the frames give it, or
// redraw it; every fresh cell must be redrawn; no move may read a cell an
// earlier move already wrote; move targets must be pairwise disjoint and
// apart from the redraws, which come last.
#include "editor-control/view/CTextRenderer.h"

#include "DrawOpFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

using Inkwell::CDrawOp;
using Inkwell::CTextRenderer;

namespace {

const int N = 30;     // the grid is N x N cells
const int Fresh = -1; // label of a cell repainted from the text

int Rand(std::mt19937& rng, int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1));
}

struct SOp {
    CDrawOp op;
    bool invalidateSource;
};
using Frame = std::vector<SOp>;
using Grid = std::vector<int>;

bool Inside(int x, int y) {
    return x >= 0 && x < N && y >= 0 && y < N;
}

int& At(Grid& g, int x, int y) {
    return g[y * N + x];
}

bool Overlap(const CDrawOp& a, const CDrawOp& b) {
    return a.Target().Intersects(b.Target());
}

// A random frame: moves with pairwise disjoint targets, and redraws. Half
// of the frames look like the engine's: a changed line redrawn and the lines
// below it pushed down or pulled up.
Frame RandomFrame(std::mt19937& rng) {
    Frame frame;
    if (Rand(rng, 0, 1) == 0) {
        const int line = Rand(rng, 0, N - 2);
        const int shift = Rand(rng, -3, 3);
        const int from = line + 1;
        const int to = from + shift;
        const int count = N - (from > to ? from : to);
        if (Rand(rng, 0, 1) == 0)
            frame.push_back({CDrawOp::MakeRedraw(0, line, N, 1), false});
        if (shift != 0 && to >= 0 && count > 0)
            frame.push_back({CDrawOp::MakeMove(0, to, N, count, 0, from), true});
        if (Rand(rng, 0, 1) == 0)
            frame.push_back({CDrawOp::MakeRedraw(0, line, Rand(rng, 1, N), 1), false});
        return frame;
    }
    const int ops = Rand(rng, 0, 5);
    for (int i = 0; i < ops; ++i) {
        const int w = Rand(rng, 1, 12);
        const int h = Rand(rng, 1, 12);
        const int x = Rand(rng, 0, N - w);
        const int y = Rand(rng, 0, N - h);
        if (Rand(rng, 0, 9) < 4) {
            frame.push_back({CDrawOp::MakeRedraw(x, y, w, h), false});
            continue;
        }
        // Sources near the target (shifts) or anywhere.
        int sx, sy;
        if (Rand(rng, 0, 1) == 0) {
            sx = x + Rand(rng, -2, 2);
            sy = y + Rand(rng, -3, 3);
        } else {
            sx = Rand(rng, 0, N - w);
            sy = Rand(rng, 0, N - h);
        }
        if (sx < 0 || sy < 0 || sx + w > N || sy + h > N)
            continue;
        const CDrawOp move = CDrawOp::MakeMove(x, y, w, h, sx, sy);
        bool free = true;
        for (const SOp& other : frame)
            if (other.op.IsMove() && Overlap(other.op, move))
                free = false;
        if (free)
            frame.push_back({move, Rand(rng, 0, 4) != 0});
    }
    return frame;
}

// The screen after one frame, read plainly.
Grid ApplyFrame(const Grid& before, const Frame& frame) {
    std::vector<bool> stale(N * N, false), written(N * N, false), redrawn(N * N, false);
    Grid after = before;
    for (const SOp& s : frame) {
        const CDrawOp& op = s.op;
        if (op.IsMove() && s.invalidateSource)
            for (int y = 0; y < op.height; ++y)
                for (int x = 0; x < op.width; ++x)
                    stale[(op.srcY + y) * N + op.srcX + x] = true;
        for (int y = 0; y < op.height; ++y)
            for (int x = 0; x < op.width; ++x) {
                const int c = (op.y + y) * N + op.x + x;
                stale[c] = false;
                if (op.IsMove()) {
                    written[c] = true;
                    after[c] = before[(op.srcY + y) * N + op.srcX + x];
                } else {
                    redrawn[c] = true;
                }
            }
    }
    for (int c = 0; c < N * N; ++c)
        if (!written[c] && (redrawn[c] || stale[c]))
            after[c] = Fresh;
    return after;
}

// Applies the merged list to the starting screen; an empty text when it
// keeps every rule, else the first broken one.
std::string CheckMerged(const CTextRenderer& r, const Grid& start, const Grid& expected) {
    Grid screen = start;
    std::vector<bool> written(N * N, false), redrawn(N * N, false);
    bool redrawSeen = false;
    for (int i = 0; i < r.GetDrawOpCount(); ++i) {
        const CDrawOp op = r.GetDrawOp(i);
        const std::string what = Describe(op) + ": ";
        if (op.width <= 0 || op.height <= 0)
            return what + "empty operation";
        for (int y = 0; y < op.height; ++y)
            for (int x = 0; x < op.width; ++x) {
                if (!Inside(op.x + x, op.y + y) ||
                    (op.IsMove() && !Inside(op.srcX + x, op.srcY + y)))
                    return what + "leaves the grid";
            }
        if (op.IsMove()) {
            if (redrawSeen)
                return what + "move after a redraw";
            Grid block;
            for (int y = 0; y < op.height; ++y)
                for (int x = 0; x < op.width; ++x) {
                    if (written[(op.srcY + y) * N + op.srcX + x])
                        return what + "reads a cell an earlier move wrote";
                    block.push_back(At(screen, op.srcX + x, op.srcY + y));
                }
            for (int y = 0; y < op.height; ++y)
                for (int x = 0; x < op.width; ++x) {
                    const int c = (op.y + y) * N + op.x + x;
                    if (written[c])
                        return what + "target overlaps an earlier move's";
                    written[c] = true;
                    screen[c] = block[y * op.width + x];
                }
        } else {
            redrawSeen = true;
            for (int y = 0; y < op.height; ++y)
                for (int x = 0; x < op.width; ++x) {
                    const int c = (op.y + y) * N + op.x + x;
                    if (written[c])
                        return what + "redraws a move's target";
                    redrawn[c] = true;
                }
        }
    }
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const int c = y * N + x;
            std::ostringstream where;
            where << "cell (" << x << ", " << y << "): ";
            if (expected[c] == Fresh && !redrawn[c])
                return where.str() + "fresh but not redrawn";
            if (!redrawn[c] && screen[c] != expected[c])
                return where.str() + "shows the wrong content";
        }
    return std::string();
}

std::string DescribeFrames(const std::vector<Frame>& frames) {
    std::ostringstream s;
    for (size_t i = 0; i < frames.size(); ++i) {
        s << "frame " << i << ":";
        for (const SOp& op : frames[i])
            s << " [" << Describe(op.op) << (op.invalidateSource ? " inv" : "") << "]";
        s << "\n";
    }
    return s.str();
}

} // namespace

TEST(FrameMerge, MergedListMatchesTheFramesAppliedOneByOne) {
    Grid start(N * N);
    for (int c = 0; c < N * N; ++c)
        start[c] = c;
    int moves = 0, redraws = 0;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        std::mt19937 rng(seed);
        std::vector<Frame> frames;
        const int count = Rand(rng, 1, 6);
        for (int i = 0; i < count; ++i)
            frames.push_back(RandomFrame(rng));

        CTextRenderer r;
        r.Reset();
        Grid expected = start;
        for (const Frame& frame : frames) {
            r.DrawFrameStart();
            for (const SOp& s : frame) {
                const CDrawOp& op = s.op;
                if (op.IsMove())
                    r.Move(op.x, op.y, op.width, op.height, op.srcX, op.srcY, s.invalidateSource);
                else
                    r.Redraw(op.x, op.y, op.width, op.height);
            }
            r.DrawFrameEnd();
            expected = ApplyFrame(expected, frame);
        }
        r.FlushFrames();
        const std::string problem = CheckMerged(r, start, expected);
        ASSERT_EQ(problem, "") << "seed " << seed << "\n" << DescribeFrames(frames);
        for (int i = 0; i < r.GetDrawOpCount(); ++i)
            (r.GetDrawOp(i).IsMove() ? moves : redraws)++;
    }
    // The merge reuses pixels: a good share of its operations are moves.
    EXPECT_GT(moves, 3000);
    std::cout << "merged lists held " << moves << " moves and " << redraws << " redraws\n";
}
