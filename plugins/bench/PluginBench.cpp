// pluginbench: the plug-ins' heavy logic against simple baselines measured
// in the same run. Prints medians, ratios and whether each target is met.
//   pluginbench.exe [--quick]
// - Linesift: split, sort and join of 1,000,000 lines (random over a small
//   alphabet, sorted, reverse-sorted, all equal) against std::sort of the
//   same lines as std::string. Targets: under 0.5 s and at most 3 x.
// - Reflow: wrapping one line of 100 million characters against a memcpy of
//   its units; the time per character within 2 x that of a line of
//   1 million characters (linear, not quadratic).
// - Compatibility: the save stage over a 100 MB document through the kit's
//   gathering sink, against a plain copy; host calls counted.
#include "plugins/compatibility/CIndentSaveHandler.h"
#include "plugins/linesift/LineSort.h"
#include "plugins/reflow/CTextWrapper.h"

#include "plugin-sdk/CSinkWrapper.h"
#include "plugin-sdk/HostTable.h"

#include "base/WinApi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        double start = Now();
        work();
        times.push_back(Now() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

void LinesiftBench(int lines, bool quick) {
    std::mt19937 random(1);
    std::vector<std::string> base;
    for (int i = 0; i < lines; i++) {
        // Long shared prefixes and many repeats: a small alphabet, short tails.
        int length = 1 + static_cast<int>(random() % 80);
        std::string line(static_cast<size_t>(length), 'a');
        for (int k = length / 2; k < length; k++)
            line[k] = "abc"[random() % 3];
        base.push_back(line);
    }
    std::vector<std::string> sorted = base;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> reverse(sorted.rbegin(), sorted.rend());
    std::vector<std::string> equal(static_cast<size_t>(lines), std::string(40, 'q'));
    struct Input {
        const char* name;
        const std::vector<std::string>* lines;
    } inputs[] = {{"random", &base}, {"sorted", &sorted}, {"reverse", &reverse}, {"equal", &equal}};
    for (const Input& in : inputs) {
        std::string text;
        for (size_t i = 0; i < in.lines->size(); i++)
            text += (i ? "\n" : "") + (*in.lines)[i];
        double plugin = Median(5, [&] {
            std::string out = Linesift::SortText(text.data(), text.size());
            if (out.size() != text.size())
                std::printf("wrong size\n");
        });
        double baseline = Median(5, [&] {
            std::vector<std::string> copy = *in.lines;
            std::sort(copy.begin(), copy.end());
        });
        double ratio = plugin / baseline;
        std::printf("linesift %-8s %d lines: %.3f s, std::sort %.3f s, ratio %.2f%s\n", in.name,
                    lines, plugin, baseline, ratio,
                    quick ? ""
                          : (plugin < 0.5 && ratio <= 3.0 ? "  target met" : "  target NOT MET"));
    }
}

tlib::TString MakeLine(int32_t chars, unsigned seed) {
    wchar_t* units = nullptr;
    tlib::TString line = tlib::TString::Uninitialised(static_cast<uint32_t>(chars), &units);
    std::mt19937 random(seed);
    int32_t i = 0;
    while (i < chars) {
        int word = 1 + static_cast<int>(random() % 12);
        for (int k = 0; k < word && i < chars; k++)
            units[i++] = static_cast<wchar_t>('a' + random() % 26);
        if (i < chars)
            units[i++] = random() % 20 == 0 ? L'\t' : L' ';
    }
    return line;
}

void ReflowBench(int32_t longChars) {
    const int32_t shortChars = 1000000;
    double perChar[2] = {0, 0};
    int32_t sizes[2] = {shortChars, longChars};
    for (int s = 0; s < 2; s++) {
        tlib::TString line = MakeLine(sizes[s], 7);
        size_t pieces = 0;
        double wrap = Median(3, [&] { pieces = Reflow::WrapLine(line, 90).size(); });
        std::vector<wchar_t> copy(line.length);
        double baseline =
            Median(3, [&] { std::memcpy(copy.data(), line.GetData(), line.length * 2); });
        perChar[s] = wrap / sizes[s];
        std::printf("reflow %d chars: %.3f s (%zu pieces), memcpy %.4f s, ratio to copy %.1f, "
                    "%.2f ns/char\n",
                    sizes[s], wrap, pieces, baseline, wrap / baseline, perChar[s] * 1e9);
    }
    double growth = perChar[1] / perChar[0];
    std::printf("reflow time per char, long line / 1M line: %.2f  target (<= 2) %s\n", growth,
                Verdict(growth <= 2.0));
}

// A host sink for the save benchmark: it takes every write whole, counts the
// calls, and reports full at 65,536 bytes as the editor's save stream does.
size_t hostCalls = 0, hostTaken = 0;
std::vector<wchar_t>* hostOut = nullptr;
bool __cdecl SinkWriteData(SObjectHandle, const void* data, uint32_t bytes) {
    hostCalls++;
    const wchar_t* units = static_cast<const wchar_t*>(data);
    hostOut->insert(hostOut->end(), units, units + bytes / 2);
    hostTaken += bytes;
    return hostTaken >= 65536;
}

class MemorySource : public Flow::ISource {
public:
    MemorySource(const std::wstring& text) : text(text) {}
    bool HasData() override { return position < text.size(); }
    bool ReadData(const void** data, uint32_t* bytes) override {
        if (position >= text.size())
            return true;
        size_t n = std::min<size_t>(32768, text.size() - position);
        *data = text.data() + position;
        *bytes = static_cast<uint32_t>(n * 2);
        position += n;
        return false;
    }
    bool ReadDataSize(uint32_t, const void**) override { return true; }

private:
    const std::wstring& text;
    size_t position = 0;
};

void CompatibilityBench(size_t units) {
    std::wstring text;
    text.reserve(units);
    std::mt19937 random(3);
    while (text.size() < units) {
        text.append(random() % 4, L'\t');
        for (int k = 10 + static_cast<int>(random() % 60); k > 0; k--)
            text += static_cast<wchar_t>(random() % 8 == 0 ? ' ' : 'a' + random() % 26);
        text += L'\n';
    }
    CPluginFunctions_0_3 table;
    std::memset(&table, 0, sizeof table);
    table.SinkWriteData = SinkWriteData;
    QPlugin::SetHost(&table);
    std::vector<wchar_t> out;
    out.reserve(units * 2);
    hostOut = &out;
    double save = Median(3, [&] {
        out.clear();
        hostCalls = 0;
        MemorySource source(text);
        Flow::CTextReader reader(&source);
        QPlugin::CSinkWrapper sink(SObjectHandle{0, 1});
        Flow::CWriter writer(&sink);
        CIndentSaveHandler handler(4);
        for (;;) {
            handler.Process(&reader, &writer);
            sink.Flush();
            hostTaken = 0; // the stream is drained between events
            if (!reader.HasData())
                break;
        }
    });
    size_t calls = hostCalls;
    double copy = Median(3, [&] {
        out.clear();
        out.insert(out.end(), text.begin(), text.end());
    });
    std::printf("compatibility save of %zu MB: %.3f s with the plug-in, %.3f s plain copy, "
                "%zu host calls (%.4f per character)  target (far below 1) %s\n",
                units * 2 / 1000000, save, copy, calls,
                static_cast<double>(calls) / static_cast<double>(units),
                Verdict(calls * 100 < units));
    QPlugin::SetHost(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    LinesiftBench(quick ? 100000 : 1000000, quick);
    ReflowBench(quick ? 10000000 : 100000000);
    CompatibilityBench(quick ? 5000000 : 50000000);
    return 0;
}
