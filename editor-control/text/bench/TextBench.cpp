// textbench: the text engine's benchmark. Each figure is the median of
// several runs, printed beside a baseline measured in the same run and the
// ratio the project sets as its target.
//
//   textbench           full sizes (needs about 1 GB of address space)
//   textbench --quick   small sizes, for a quick look
//   textbench --engine  only the editing engine's figures (with --quick too)
#include "BenchSupport.h"

#include "framework/Exception.h"

#include <cstdio>
#include <cstring>
#include <exception>

// Each part of the engine adds one section: a function in a source file of
// its own (listed in CMakeLists.txt), declared here and called from main.
namespace Inkwell {
namespace Bench {
void RunTextBufferBench(bool quick); // TextBufferBench.cpp
void RunEngineBench(bool quick);     // EngineBench.cpp
} // namespace Bench
} // namespace Inkwell

int main(int argc, char** argv) {
    bool quick = false, engineOnly = false;
    for (int i = 1; i < argc; ++i) {
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
        engineOnly = engineOnly || std::strcmp(argv[i], "--engine") == 0;
    }
    std::printf("textbench%s: medians of several runs\n",
                quick ? " (quick: small sizes, no verdicts)" : "");
    Inkwell::Bench::SetTargetsApply(!quick);
    try {
        if (!engineOnly)
            Inkwell::Bench::RunTextBufferBench(quick);
        Inkwell::Bench::RunEngineBench(quick);
    } catch (const fw::Exception& e) {
        std::printf("failed: %s\n", e.Message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
