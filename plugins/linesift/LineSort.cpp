#include "plugins/linesift/LineSort.h"

#include <algorithm>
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

bool LineLess(const SLine& a, const SLine& b) {
    int c = std::memcmp(a.data, b.data, std::min(a.length, b.length));
    return c != 0 ? c < 0 : a.length < b.length;
}

void SortLines(std::vector<SLine>& lines) {
    std::sort(lines.begin(), lines.end(), LineLess);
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
