#include "plugins/linesift/LineSort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Linesift {

SCommandLine ParseCommandLine(const char* text, size_t length) {
    SCommandLine result;
    if (length <= 2 || text[0] != '*' || text[1] != '-')
        return result;
    result.command = text[2];
    const char* end = static_cast<const char*>(std::memchr(text, '\n', length));
    size_t lineLength = end ? static_cast<size_t>(end - text) : length;
    if (lineLength > 4)
        result.path.assign(text + 4, lineLength - 4);
    return result;
}

bool ContainsNul(const char* text, size_t length) {
    return std::memchr(text, 0, length) != nullptr;
}

std::vector<SLine> SplitLines(const char* text, size_t length) {
    std::vector<SLine> lines;
    const char* p = text;
    const char* end = text + length;
    for (;;) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!lf) {
            lines.push_back(SLine{p, static_cast<size_t>(end - p)});
            return lines;
        }
        lines.push_back(SLine{p, static_cast<size_t>(lf - p)});
        p = lf + 1;
    }
}

namespace {

// Eight bytes of a line from depth d, most significant first, padded with
// zeros, and how many of them the line has: ordering by (bytes, count) is
// the byte order with a prefix first.
struct SChunk {
    uint64_t bytes;
    uint32_t count;

    bool operator<(const SChunk& o) const {
        return bytes != o.bytes ? bytes < o.bytes : count < o.count;
    }
};

inline SChunk ChunkAt(const SLine& line, size_t d) {
    SChunk chunk = {0, 0};
    if (d >= line.length)
        return chunk;
    size_t count = std::min<size_t>(8, line.length - d);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data + d);
    for (size_t i = 0; i < count; i++)
        chunk.bytes |= static_cast<uint64_t>(p[i]) << (56 - 8 * i);
    chunk.count = static_cast<uint32_t>(count);
    return chunk;
}

// Lines that agree on their first d bytes, compared from there.
bool LessFrom(const SLine& a, const SLine& b, size_t d) {
    size_t n = std::min(a.length, b.length) - d;
    int c = std::memcmp(a.data + d, b.data + d, n);
    return c != 0 ? c < 0 : a.length < b.length;
}

struct SKeyed {
    SChunk chunk; // of line at the depth of its pending range
    SLine line;
};

// Partitions allowed at one depth: twice the depth a balanced split needs.
int Budget(size_t n) {
    int levels = 0;
    for (; n > 1; n /= 2)
        levels++;
    return 2 * levels + 4;
}

SChunk Median3(const SChunk& a, const SChunk& b, const SChunk& c) {
    return a < b ? (b < c ? b : (a < c ? c : a)) : (a < c ? a : (b < c ? c : b));
}

} // namespace

// Multikey quicksort over eight bytes at a time: a three-way partition on
// the chunk at one depth, the equal part going on at the next depth, so
// shared prefixes are read once per level instead of once per comparison.
// Each line's chunk is read once per depth into an array beside it, so the
// partitions move and compare small records without reaching into the text.
// Pending ranges live on an explicit stack: nothing recurses, whatever the
// lines; each partition splits on one of finitely many chunk values.
void SortLines(std::vector<SLine>& lines) {
    SortLines(lines, -1);
}

void SortLines(std::vector<SLine>& lines, int partitionsPerDepth) {
    auto budget = [partitionsPerDepth](size_t n) {
        return partitionsPerDepth >= 0 ? partitionsPerDepth : Budget(n);
    };
    struct Range {
        size_t first, count, depth;
        bool fresh; // the chunks of the range are of this depth
        int budget; // partitions left at this depth before std::sort takes over
    };
    std::vector<SKeyed> keyed(lines.size());
    for (size_t i = 0; i < lines.size(); i++)
        keyed[i] = SKeyed{ChunkAt(lines[i], 0), lines[i]};
    std::vector<Range> pending;
    pending.push_back(Range{0, lines.size(), 0, true, budget(lines.size())});
    while (!pending.empty()) {
        Range r = pending.back();
        pending.pop_back();
        SKeyed* x = keyed.data() + r.first;
        size_t n = r.count;
        size_t d = r.depth;
        if (n < 2)
            continue;
        if (n < 12) {
            for (size_t i = 1; i < n; i++)
                for (size_t j = i; j > 0 && LessFrom(x[j].line, x[j - 1].line, d); j--)
                    std::swap(x[j], x[j - 1]);
            continue;
        }
        if (r.budget <= 0) {
            // Unlucky pivots: finish this range in O(n log n) whatever comes.
            std::sort(x, x + n, [d](const SKeyed& a, const SKeyed& b) {
                return LessFrom(a.line, b.line, d);
            });
            continue;
        }
        if (!r.fresh)
            for (size_t i = 0; i < n; i++)
                x[i].chunk = ChunkAt(x[i].line, d);
        // Tukey's ninther: the partition below leaves a sorted range rotated
        // by one, where a median of the ends would pick a bad pivot.
        size_t e = n / 8;
        SChunk pivot = Median3(Median3(x[0].chunk, x[e].chunk, x[2 * e].chunk),
                               Median3(x[3 * e].chunk, x[n / 2].chunk, x[5 * e].chunk),
                               Median3(x[6 * e].chunk, x[7 * e].chunk, x[n - 1].chunk));
        size_t lt = 0, i = 0, gt = n;
        while (i < gt) {
            if (x[i].chunk < pivot)
                std::swap(x[lt++], x[i++]);
            else if (pivot < x[i].chunk)
                std::swap(x[i], x[--gt]);
            else
                i++;
        }
        pending.push_back(Range{r.first, lt, d, true, r.budget - 1});
        pending.push_back(Range{r.first + gt, n - gt, d, true, r.budget - 1});
        // Lines that ended inside the chunk are equal: nothing left to order.
        if (pivot.count == 8)
            pending.push_back(Range{r.first + lt, gt - lt, d + 8, false, budget(gt - lt)});
    }
    for (size_t i = 0; i < lines.size(); i++)
        lines[i] = keyed[i].line;
}

std::string JoinLines(const std::vector<SLine>& lines) {
    size_t total = lines.empty() ? 0 : lines.size() - 1;
    for (const SLine& l : lines)
        total += l.length;
    std::string joined;
    joined.reserve(total);
    for (size_t i = 0; i < lines.size(); i++) {
        if (i)
            joined.push_back('\n');
        joined.append(lines[i].data, lines[i].length);
    }
    return joined;
}

std::string SortText(const char* text, size_t length) {
    std::vector<SLine> lines = SplitLines(text, length);
    SortLines(lines);
    return JoinLines(lines);
}

} // namespace Linesift
