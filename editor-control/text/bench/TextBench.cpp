// textbench: the text engine's benchmark. Each figure is the median of
// several runs, printed beside a baseline measured in the same run and the
// ratio the project sets as its target.
//
//   textbench           full sizes (needs about 1 GB of address space)
//   textbench --quick   small sizes, for a quick look
//   textbench --engine  only the editing engine's figures (with --quick too)
//   textbench --modify  only the modify block's figures (with --quick too)
//   textbench --long    only the long line's figures (with --quick too)
#include "TextBenchSupport.h"

#include "framework/Exception.h"

#include <cstdio>
#include <cstring>
#include <exception>

// Each part of the engine adds one section: a function in a source file of
// its own (listed in CMakeLists.txt), declared here and called from main.
namespace Inkwell {
namespace Bench {
void RunTextBufferBench(bool quick);  // TextBufferBench.cpp
void RunEngineBench(bool quick);      // EngineBench.cpp
void RunModifyBlockBench(bool quick); // ModifyBlockBench.cpp
void RunLongLineBench(bool quick);    // LongLineBench.cpp
} // namespace Bench
} // namespace Inkwell

int main(int argc, char** argv) {
    bool quick = false, engineOnly = false, modifyOnly = false, longOnly = false;
    for (int i = 1; i < argc; ++i) {
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
        engineOnly = engineOnly || std::strcmp(argv[i], "--engine") == 0;
        modifyOnly = modifyOnly || std::strcmp(argv[i], "--modify") == 0;
        longOnly = longOnly || std::strcmp(argv[i], "--long") == 0;
    }
    std::printf("textbench%s: medians of several runs\n",
                quick ? " (quick: small sizes, no verdicts)" : "");
    Inkwell::Bench::SetTargetsApply(!quick);
    try {
        const bool all = !engineOnly && !modifyOnly && !longOnly;
        if (all)
            Inkwell::Bench::RunTextBufferBench(quick);
        if (all || engineOnly)
            Inkwell::Bench::RunEngineBench(quick);
        if (all || modifyOnly)
            Inkwell::Bench::RunModifyBlockBench(quick);
        if (all || longOnly)
            Inkwell::Bench::RunLongLineBench(quick);
    } catch (const fw::Exception& e) {
        std::printf("failed: %s\n", e.Message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
