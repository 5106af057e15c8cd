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
// apart from the redraws, which come last; no move may move cells onto
// themselves.
//
// A second test edits a text of labelled lines and reports each edit as the
// editing engine does (its changed lines redrawn, every line below it moved
// as one block with its source invalidated, also below the view). The
// merged list, painted as the editor window paints it (clipped to the view,
// cells that a move brings in from outside the view repainted), must show
// the text, just as the frames presented one at a time do.
//
// The number of seeds may be raised for a long run with the environment
// variable QB_MERGE_SEEDS (seeds 1 to QB_MERGE_SEEDS).
#include "editor-control/view/frames/FrameMerge.h"

#include "DrawOpFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

using Inkwell::CDrawOp;

namespace {

const int N = 30;     // the grid is N x N cells
const int Fresh = -1; // label of a cell repainted from the text
const int Blank = -2; // label of a cell with no character (text model)

int Rand(std::mt19937& rng, int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1));
}

uint32_t SeedCount(uint32_t standard) {
    const char* text = std::getenv("QB_MERGE_SEEDS");
    const long count = text ? std::strtol(text, nullptr, 10) : 0;
    return count > 0 ? static_cast<uint32_t>(count) : standard;
}

struct SOp {
    CDrawOp op;
    bool invalidateSource;
};
using Frame = std::vector<SOp>;
using Grid = std::vector<int>;
using OpList = std::vector<CDrawOp>;

bool Inside(int x, int y) {
    return x >= 0 && x < N && y >= 0 && y < N;
}

int& At(Grid& g, int x, int y) {
    return g[y * N + x];
}

bool Overlap(const CDrawOp& a, const CDrawOp& b) {
    return a.Target().Intersects(b.Target());
}

// Adds move to frame unless its target meets the target of a move already
// there (the frame would refuse it).
void AddMove(Frame& frame, const CDrawOp& move, bool invalidateSource) {
    for (const SOp& other : frame)
        if (other.op.IsMove() && Overlap(other.op, move))
            return;
    frame.push_back({move, invalidateSource});
}

// One edit as the engine reports it: the changed line redrawn, the lines
// from `from` to the end of the text (textEnd) moved as one block, widest
// cells wide, by a shift up or down that may overlap the block itself, and
// the changed line redrawn again after the move now and then.
Frame LineEditFrame(std::mt19937& rng) {
    Frame frame;
    const int line = Rand(rng, 0, N - 2);
    const int shift = Rand(rng, 0, 3) == 0 ? Rand(rng, -N / 2, N / 2) : Rand(rng, -3, 3);
    const int from = line + 1;
    const int to = from + shift;
    const int textEnd = Rand(rng, 0, 2) == 0 ? N : Rand(rng, from, N);
    const int count = textEnd - (from > to ? from : to);
    const int widest = Rand(rng, 0, 1) == 0 ? N : Rand(rng, 1, N);
    if (Rand(rng, 0, 1) == 0)
        frame.push_back({CDrawOp::MakeRedraw(0, line, Rand(rng, 1, N), 1), false});
    if (shift != 0 && to >= 0 && count > 0)
        frame.push_back({CDrawOp::MakeMove(0, to, widest, count, 0, from), true});
    if (Rand(rng, 0, 1) == 0)
        frame.push_back({CDrawOp::MakeRedraw(0, line, Rand(rng, 1, N), 1), false});
    return frame;
}

// Several blocks of whole lines moved up or down, sources overlapping their
// own targets and each other, mostly with invalidated sources, and a few
// line redraws among them.
Frame LineBlocksFrame(std::mt19937& rng) {
    Frame frame;
    const int ops = Rand(rng, 1, 4);
    for (int i = 0; i < ops; ++i) {
        if (Rand(rng, 0, 3) == 0) {
            const int h = Rand(rng, 1, 3);
            frame.push_back(
                {CDrawOp::MakeRedraw(0, Rand(rng, 0, N - h), Rand(rng, 1, N), h), false});
            continue;
        }
        const int h = Rand(rng, 1, N - 1);
        const int from = Rand(rng, 0, N - h);
        const int to = Rand(rng, 0, 1) == 0 ? Rand(rng, 0, N - h)
                                            : std::min(N - h, std::max(0, from + Rand(rng, -3, 3)));
        if (to == from)
            continue;
        AddMove(frame, CDrawOp::MakeMove(0, to, N, h, 0, from), Rand(rng, 0, 5) != 0);
    }
    return frame;
}

// Moves with pairwise disjoint targets, and redraws, anywhere.
Frame RectanglesFrame(std::mt19937& rng) {
    Frame frame;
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
        AddMove(frame, CDrawOp::MakeMove(x, y, w, h, sx, sy), Rand(rng, 0, 4) != 0);
    }
    return frame;
}

Frame RandomFrame(std::mt19937& rng) {
    const int kind = Rand(rng, 0, 9);
    if (kind < 5)
        return LineEditFrame(rng);
    if (kind < 7)
        return LineBlocksFrame(rng);
    return RectanglesFrame(rng);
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

// The frames handed to the merge as the renderer hands them: each one
// finished.
OpList Merge(const std::vector<Frame>& frames) {
    tlib::TArray<Inkwell::CFrame> queued;
    for (const Frame& frame : frames) {
        Inkwell::CFrame f;
        for (const SOp& s : frame)
            f.AddDrawOp(s.op, s.invalidateSource);
        f.Finish();
        queued.Add(f);
    }
    tlib::TFastArray<CDrawOp> merged;
    Inkwell::MergeFrames(queued, merged);
    OpList ops;
    for (int i = 0; i < merged._GetCount(); ++i)
        ops.push_back(merged[i]);
    return ops;
}

// Applies the merged list to the starting screen; an empty text when it
// keeps every rule, else the first broken one.
std::string CheckMerged(const OpList& ops, const Grid& start, const Grid& expected) {
    Grid screen = start;
    std::vector<bool> written(N * N, false), redrawn(N * N, false);
    bool redrawSeen = false;
    for (const CDrawOp& op : ops) {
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
            if (op.x == op.srcX && op.y == op.srcY)
                return what + "moves cells onto themselves";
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

std::string DescribeOps(const OpList& ops) {
    std::ostringstream s;
    for (const CDrawOp& op : ops)
        s << " [" << Describe(op) << "]";
    return s.str();
}

// --- A text of labelled lines, edited and reported as the engine does ----------

// Each line is the labels of its characters, one per cell. The starting
// text's character at (x, y) is labelled y * N + x, like the starting
// screen's cell there; a character typed later gets a label of its own that
// no screen ever showed. Cells past the end of a line or of the text are
// Blank.
struct STextModel {
    std::vector<std::vector<int>> lines;
    int nextLabel = N * N;

    Grid Screen() const {
        Grid g(N * N, Blank);
        for (size_t y = 0; y < lines.size(); ++y)
            for (size_t x = 0; x < lines[y].size(); ++x)
                g[y * N + x] = lines[y][x];
        return g;
    }
};

struct SView {
    int x, y, width, height;
    bool Contains(int cx, int cy) const {
        return cx >= x && cx < x + width && cy >= y && cy < y + height;
    }
};

STextModel RandomText(std::mt19937& rng) {
    STextModel text;
    const int count = Rand(rng, 1, N - 2);
    for (int y = 0; y < count; ++y) {
        std::vector<int> line(Rand(rng, 0, 4) == 0 ? 0 : Rand(rng, 1, N));
        for (size_t x = 0; x < line.size(); ++x)
            line[x] = y * N + static_cast<int>(x);
        text.lines.push_back(line);
    }
    return text;
}

// Replaces a random range of the text with typed characters and line
// breaks, and reports it as the engine does: before the change the range
// and the rest of its last line are redrawn, after it the new range and
// the rest of its last line (each line to the view's right edge or its end,
// whichever is further), then every line below the change is moved to its
// new place as one block, widest cells wide, with its source invalidated.
// False, with nothing changed, when the edit drawn would change nothing or
// not fit the grid.
bool RandomEdit(std::mt19937& rng, STextModel& text, const SView& view, Frame& frame) {
    auto& lines = text.lines;
    const int count = static_cast<int>(lines.size());
    const int y1 = Rand(rng, 0, count - 1);
    const int x1 = Rand(rng, 0, static_cast<int>(lines[y1].size()));
    int y2 = y1, x2 = x1;
    if (Rand(rng, 0, 2) != 0) {
        y2 = std::min(count - 1, y1 + (Rand(rng, 0, 1) == 0 ? 0 : Rand(rng, 1, 6)));
        x2 = Rand(rng, y2 == y1 ? x1 : 0, static_cast<int>(lines[y2].size()));
    }
    const int breaks = Rand(rng, 0, 1) == 0 ? 0 : Rand(rng, 1, 4);
    const int newCount = count - (y2 - y1) + breaks;
    if (newCount > N)
        return false;
    const std::vector<int> prefix(lines[y1].begin(), lines[y1].begin() + x1);
    const std::vector<int> suffix(lines[y2].begin() + x2, lines[y2].end());
    std::vector<std::vector<int>> inserted(breaks + 1);
    for (int i = 0; i <= breaks; ++i)
        inserted[i].resize(Rand(rng, 0, 3));
    inserted[0].insert(inserted[0].begin(), prefix.begin(), prefix.end());
    inserted[breaks].insert(inserted[breaks].end(), suffix.begin(), suffix.end());
    bool changed = y2 != y1 || x2 != x1 || breaks > 0;
    for (const std::vector<int>& line : inserted)
        if (line.size() > static_cast<size_t>(N))
            return false;
    // Label the typed characters (the cells not taken from the old lines).
    for (int i = 0; i <= breaks; ++i) {
        const size_t first = i == 0 ? prefix.size() : 0;
        const size_t last = inserted[i].size() - (i == breaks ? suffix.size() : 0);
        for (size_t x = first; x < last; ++x) {
            inserted[i][x] = text.nextLabel++;
            changed = true;
        }
    }
    if (!changed)
        return false;

    const int right = view.x + view.width;
    auto redrawLines = [&](int first, int last, int firstCell) {
        for (int y = first; y <= last; ++y) {
            const int from = y == first ? firstCell : 0;
            const int end = std::max(right, static_cast<int>(lines[y].size()));
            if (end > from)
                frame.push_back({CDrawOp::MakeRedraw(from, y, end - from, 1), false});
        }
    };
    redrawLines(y1, y2, x1);
    lines.erase(lines.begin() + y1, lines.begin() + y2 + 1);
    lines.insert(lines.begin() + y1, inserted.begin(), inserted.end());
    redrawLines(y1, y1 + breaks, x1);
    const int from = y2 + 1;
    const int to = y1 + breaks + 1;
    if (from != to && from < count)
        frame.push_back({CDrawOp::MakeMove(0, to, N, count - from, 0, from), true});
    return true;
}

// Paints ops on window as the editor window does: each operation clipped
// to the view; a redraw repaints from the text (truth); a move copies the
// cells inside the view, and the cells it brings in from outside the view
// are repainted.
void PaintInView(Grid& window, const OpList& ops, const SView& view, const Grid& truth) {
    for (const CDrawOp& op : ops) {
        std::vector<int> block;
        for (int y = op.y; y < op.y + op.height; ++y)
            for (int x = op.x; x < op.x + op.width; ++x) {
                if (!view.Contains(x, y))
                    continue;
                const int sx = x + op.srcX - op.x, sy = y + op.srcY - op.y;
                if (op.IsMove() && view.Contains(sx, sy))
                    block.push_back(At(window, sx, sy));
                else
                    block.push_back(truth[y * N + x]);
            }
        size_t i = 0;
        for (int y = op.y; y < op.y + op.height; ++y)
            for (int x = op.x; x < op.x + op.width; ++x)
                if (view.Contains(x, y))
                    At(window, x, y) = block[i++];
    }
}

// "" when window shows truth everywhere in the view, else the first cell
// that differs.
std::string CompareInView(const Grid& window, const Grid& truth, const SView& view) {
    for (int y = view.y; y < view.y + view.height; ++y)
        for (int x = view.x; x < view.x + view.width; ++x)
            if (window[y * N + x] != truth[y * N + x]) {
                std::ostringstream s;
                s << "cell (" << x << ", " << y << ") shows " << window[y * N + x] << " instead of "
                  << truth[y * N + x];
                return s.str();
            }
    return std::string();
}

} // namespace

TEST(FrameMerge, MergedListMatchesTheFramesAppliedOneByOne) {
    Grid start(N * N);
    for (int c = 0; c < N * N; ++c)
        start[c] = c;
    long moves = 0, redraws = 0;
    const uint32_t seeds = SeedCount(1500);
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(seed);
        std::vector<Frame> frames;
        // Mostly a few frames; now and then as many as a modify block queues.
        const int count = Rand(rng, 0, 3) == 0 ? Rand(rng, 7, 40) : Rand(rng, 1, 6);
        for (int i = 0; i < count; ++i)
            frames.push_back(RandomFrame(rng));

        Grid expected = start;
        for (const Frame& frame : frames)
            expected = ApplyFrame(expected, frame);
        const OpList merged = Merge(frames);
        const std::string problem = CheckMerged(merged, start, expected);
        ASSERT_EQ(problem, "") << "seed " << seed << "\n"
                               << DescribeFrames(frames) << "merged:" << DescribeOps(merged);
        for (const CDrawOp& op : merged)
            (op.IsMove() ? moves : redraws)++;
    }
    // The merge reuses pixels: a good share of its operations are moves.
    EXPECT_GT(moves, static_cast<long>(seeds));
    std::cout << seeds << " seeds; merged lists held " << moves << " moves and " << redraws
              << " redraws\n";
}

TEST(FrameMerge, MergedLineEditsShowTheTextInTheView) {
    long moves = 0, movesInView = 0;
    const uint32_t seeds = SeedCount(1000);
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(seed);
        STextModel text = RandomText(rng);
        SView view;
        view.x = Rand(rng, 0, N / 4);
        view.width = Rand(rng, 1, N - view.x);
        view.y = Rand(rng, 0, N / 2);
        view.height = Rand(rng, 1, N - view.y);

        const Grid start = text.Screen();
        Grid expected = start;   // the frames' plain meaning
        Grid stepByStep = start; // the window with each frame presented alone
        std::vector<Frame> frames;
        const int edits = Rand(rng, 1, 40);
        for (int i = 0; i < edits; ++i) {
            Frame frame;
            if (!RandomEdit(rng, text, view, frame))
                continue;
            frames.push_back(frame);
            expected = ApplyFrame(expected, frame);
            PaintInView(stepByStep, Merge({frame}), view, text.Screen());
        }
        const Grid truth = text.Screen();
        const OpList merged = Merge(frames);
        const std::string context = "seed " + std::to_string(seed) + "\n" + DescribeFrames(frames) +
                                    "merged:" + DescribeOps(merged);

        ASSERT_EQ(CheckMerged(merged, start, expected), "") << context;
        ASSERT_EQ(CompareInView(stepByStep, truth, view), "")
            << "frames one at a time, " << context;
        Grid window = start;
        PaintInView(window, merged, view, truth);
        ASSERT_EQ(CompareInView(window, truth, view), "") << "merged, " << context;

        for (const CDrawOp& op : merged) {
            if (!op.IsMove())
                continue;
            ++moves;
            if (op.Target().Intersects(RectLib::RectWH(view.x, view.y, view.width, view.height)))
                ++movesInView;
        }
    }
    EXPECT_GT(movesInView, static_cast<long>(seeds) / 2);
    std::cout << seeds << " seeds; merged lists held " << moves << " moves, " << movesInView
              << " of them reaching into the view\n";
}
