// The menu reader on hostile sizes. An accepted menu holds at most 4096
// items in all, so the reader must refuse larger data as soon as it has
// seen that many: a menu of a million items, or a chain of a million
// menus, must take no longer than twice the time of reading the same shape
// at 4096 items.
#include "plugin-host/ByteWriter.h"
#include "plugin-host/CMenuLoader.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

tlib::TString Text(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

// One menu of `items` commands.
std::vector<uint8_t> Flat(uint32_t items) {
    CByteWriter out;
    out.U32(1);
    out.U32(items);
    for (uint32_t i = 0; i < items; i++) {
        out.U32(0);
        out.String(Text(L"item" + std::to_wstring(i)));
        out.U32(1);
        out.U8('x');
    }
    return out.Take();
}

// `menus` menus, each naming the next.
std::vector<uint8_t> Chain(uint32_t menus) {
    CByteWriter out;
    out.U32(menus);
    for (uint32_t m = 0; m < menus; m++) {
        if (m > 0)
            out.String(Text(L"m" + std::to_wstring(m)));
        out.U32(1);
        out.U32(1);
        out.String(Text(L"s" + std::to_wstring(m)));
        out.U32(0);
        out.String(Text(L"m" + std::to_wstring(m + 1)));
    }
    return out.Take();
}

double Seconds(const std::vector<uint8_t>& block) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    try {
        delete CMenuLoader(block.data(), block.size()).Load();
    } catch (CMenuException&) {
    }
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
}

double Median(const std::vector<uint8_t>& block, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; i++)
        times.push_back(Seconds(block));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 && std::string(argv[1]) == "--quick" ? 3 : 11;
    const uint32_t cap = CMenuLoader::MaxExpandedItems;
    const struct {
        const char* what;
        std::vector<uint8_t> (*build)(uint32_t);
    } shapes[] = {{"one menu", Flat}, {"a chain of menus", Chain}};
    bool met = true;
    for (const auto& shape : shapes) {
        double atCap = Median(shape.build(cap), runs);
        double hostile = Median(shape.build(1000000), runs);
        double ratio = hostile / atCap;
        bool ok = ratio <= 2.0;
        met = met && ok;
        std::printf("%s: %u items %.3f ms, 1,000,000 items %.3f ms, ratio %.2f (target <= 2.00): "
                    "%s\n",
                    shape.what, cap, atCap * 1000, hostile * 1000, ratio, ok ? "met" : "NOT met");
    }
    return met ? 0 : 1;
}
