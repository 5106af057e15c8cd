/*
 * Builds deterministic pseudo-random documents for the text benchmarks and adds up the process's
 * committed private memory. MakeDocument grows newline-terminated lines from a seeded linear
 * congruential generator. MakeLines cuts exactly the asked number of lines out of such a document.
 * MakeStoredLines passes those lines through a CText and copies its buffer back out. PrivateBytes
 * sums the regions that VirtualQuery reports.
 */
#include "TextBenchSupport.h"

#include "base/WinApi.h"

#include <algorithm>
#include <cstdio>

namespace Inkwell {
namespace Bench {

std::wstring MakeDocument(size_t units, unsigned seed) {
    std::wstring s;
    s.reserve(units + 80);
    unsigned x = seed * 2654435761u + 1;
    // Returns a value from 0 to n-1, taken from the generator's bits above the lowest eight.
    auto next = [&x](unsigned n) {
        x = x * 1664525u + 1013904223u;
        return (x >> 8) % n;
    };
    while (s.size() < units) {
        unsigned len = next(65);
        size_t start = s.size();
        unsigned tabs = next(4) == 0 ? next(4) : 0;
        s.append(tabs, L'\t');
        while (s.size() - start < len) {
            unsigned word = 1 + next(9);
            for (unsigned i = 0; i < word && s.size() - start < len; ++i)
                s.push_back(static_cast<wchar_t>(L'a' + next(26)));
            // A space follows a word only when at least one more unit still fits, so a line never
            // stops on the space between two words.
            if (s.size() - start + 1 < len)
                s.push_back(L' ');
            else
                break;
        }
        while (!s.empty() && s.back() == L' ')
            s.pop_back();
        if (next(100) == 0)
            s.append(1 + next(3), L' '); // a line that ends in spaces
        s.push_back(L'\n');
    }
    return s;
}

std::wstring MakeLines(int lines, unsigned seed) {
    // With the newline, a line averages 33 units (0 to 64 plus one), so 40 units per line usually
    // yields enough lines. If it does not, the loop below wraps to the start and repeats lines.
    std::wstring doc = MakeDocument(static_cast<size_t>(lines) * 40, seed);
    std::wstring out;
    out.reserve(doc.size());
    int n = 0;
    size_t start = 0;
    while (n < lines) {
        size_t end = doc.find(L'\n', start);
        if (end == std::wstring::npos) {
            start = 0;
            continue;
        }
        out.append(doc, start, end - start + 1);
        start = end + 1;
        ++n;
    }
    return out;
}

std::wstring MakeStoredLines(int lines, unsigned seed) {
    std::wstring raw = MakeLines(lines, seed);
    CText t(nullptr, raw.data(), static_cast<int>(raw.size()), nullptr);
    return std::wstring(t.GetBuffer(), static_cast<size_t>(t.GetTextSize()));
}

double PrivateBytes() {
    // The committed private regions of the address space, walked one by one
    // (the process counters do not follow every allocation under Wine).
    double total = 0;
    const char* p = nullptr;
    MEMORY_BASIC_INFORMATION info;
    while (VirtualQuery(p, &info, sizeof info) == sizeof info) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            total += static_cast<double>(info.RegionSize);
        const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
        if (next <= p)
            break;
        p = next;
    }
    return total;
}

} // namespace Bench
} // namespace Inkwell
