// inkwell_fuzz: drives the real control with seeded random steps and checks
// it between batches (see CFuzzHarness.h). Run under Wine with a display:
//
//   inkwell_fuzz.exe [--seed S] [--seeds N] [--minutes M] [--episodes E]
//                    [--episode E] [--steps K] [--check C] [--no-pixels]
//                    [--hang SECONDS] [--twice] [--keep-going] [--print-trace]
//                    [--replay FILE]
//
// Seeds S .. S+N-1 run in turn, each for E episodes of K steps with a check
// every C steps (or, with --minutes, the seeds go round until the time is
// up); --episode E runs episode E of seed S alone. Episode e of seed s is
// reproducible on its own: its generator is seeded from (s, e) and every
// episode starts from scratch (see CFuzzHarness.h). A fault prints the
// seed, the episode and the step, replays the episode alone to show that it
// fails the same way, then prints the sequence shrunk to the steps that
// still fail, in the form the regression tests read. --twice replays every
// clean episode at once and compares the two traces step by step: a
// difference is a fault (the episode depends on something outside it).
// --replay FILE runs a printed sequence, or inkwell_fuzz_trace.txt.
// --print-trace prints the trace of every episode or replay: a line per step
// with what the control holds after it, and the pixels of every check.
//
// The watchdog. A thread watches the step counter: a step that runs longer
// than the hang limit (60 s) prints the episode's steps so far and ends the
// process with status 3. A step slower than 2 s is reported as a fault. A
// crash (access violation and the like) prints the same and ends with
// status 4. Other faults end with status 1; a clean run with 0.
#include "CFuzzHarness.h"

#include "framework/Application.h"

#include "FuzzRun.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace InkwellFuzz;

namespace {

std::atomic<long> stepCounter{0};
std::atomic<DWORD> stepStart{0};
std::atomic<bool> finished{false};
CFuzzHarness* harness = nullptr;
// The steps of the running episode, each written before it is applied, so
// that a crash that breaks the heap still leaves them behind.
HANDLE traceFile = INVALID_HANDLE_VALUE;

void TraceRestart() {
    if (traceFile == INVALID_HANDLE_VALUE)
        return;
    SetFilePointer(traceFile, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(traceFile);
}

void TraceStep(const SFuzzOp& op) {
    if (traceFile == INVALID_HANDLE_VALUE)
        return;
    std::string line = FormatFuzzOp(op) + "\n";
    DWORD written = 0;
    WriteFile(traceFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
unsigned currentSeed = 0;
int currentEpisode = 0;

void DumpCurrent(const char* what) {
    std::printf("\n%s in seed %u episode %d after %ld steps in all (its steps are in "
                "inkwell_fuzz_trace.txt)\n",
                what, currentSeed, currentEpisode, stepCounter.load());
    std::fflush(stdout);
}

LONG CALLBACK OnCrash(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (code != EXCEPTION_ACCESS_VIOLATION && code != EXCEPTION_STACK_OVERFLOW &&
        code != EXCEPTION_INT_DIVIDE_BY_ZERO && code != EXCEPTION_ILLEGAL_INSTRUCTION &&
        code != EXCEPTION_ARRAY_BOUNDS_EXCEEDED)
        return EXCEPTION_CONTINUE_SEARCH;
    char what[96];
    std::snprintf(what, sizeof what, "CRASH (exception 0x%08lX at %p)",
                  static_cast<unsigned long>(code), info->ExceptionRecord->ExceptionAddress);
    DumpCurrent(what);
    TerminateProcess(GetCurrentProcess(), 4);
    return EXCEPTION_CONTINUE_SEARCH;
}

HANDLE mainThread = nullptr;

// Where the hung thread stands: its instruction pointer and the words on
// its stack that point into this program's code (return addresses, mostly;
// give them to addr2line).
void PrintMainThreadStack() {
    if (!mainThread || SuspendThread(mainThread) == static_cast<DWORD>(-1))
        return;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    if (GetThreadContext(mainThread, &context)) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
        const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const IMAGE_NT_HEADERS* nt =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<uintptr_t>(dos->e_lfanew));
        const uintptr_t end = base + nt->OptionalHeader.SizeOfImage;
        std::printf("main thread at %08lx; code addresses on its stack:", context.Eip);
        const uintptr_t* sp = reinterpret_cast<const uintptr_t*>(context.Esp);
        int shown = 0;
        for (int i = 0; i < 16384 && shown < 60; ++i) {
            MEMORY_BASIC_INFORMATION m;
            if (VirtualQuery(sp + i, &m, sizeof m) == 0 || m.State != MEM_COMMIT)
                break;
            if (sp[i] > base && sp[i] < end) {
                std::printf(" %08x", static_cast<unsigned>(sp[i]));
                ++shown;
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

void Watchdog(int hangSeconds) {
    while (!finished.load()) {
        Sleep(500);
        const DWORD started = stepStart.load();
        const LONG running = static_cast<LONG>(GetTickCount() - started);
        if (started != 0 && running > hangSeconds * 1000) {
            DumpCurrent("HANG (a step ran past the limit)");
            PrintMainThreadStack();
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

struct SOptions {
    unsigned seed = 1;
    int seeds = 1;
    double minutes = 0;
    int episodes = 20;
    int steps = 200;
    int check = 10;
    bool pixels = true;
    int hangSeconds = 60;
    int firstEpisode = 0;
    std::string replay;
    bool keepGoing = false;
    bool twice = false;
    bool printTrace = false;
};

bool ParseArgs(int argc, char** argv, SOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--no-pixels") {
            o.pixels = false;
            continue;
        }
        if (a == "--keep-going") {
            o.keepGoing = true;
            continue;
        }
        if (a == "--twice") {
            o.twice = true;
            continue;
        }
        if (a == "--print-trace") {
            o.printTrace = true;
            continue;
        }
        if (!v)
            return false;
        ++i;
        if (a == "--seed")
            o.seed = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        else if (a == "--seeds")
            o.seeds = std::atoi(v);
        else if (a == "--minutes")
            o.minutes = std::atof(v);
        else if (a == "--episodes")
            o.episodes = std::atoi(v);
        else if (a == "--episode") {
            o.firstEpisode = std::atoi(v);
            o.episodes = 1;
            o.seeds = 1;
        } else if (a == "--steps")
            o.steps = std::atoi(v);
        else if (a == "--check")
            o.check = std::atoi(v) > 0 ? std::atoi(v) : 1;
        else if (a == "--hang")
            o.hangSeconds = std::atoi(v);
        else if (a == "--replay")
            o.replay = v;
        else
            return false;
    }
    return o.seeds > 0 && o.episodes > 0 && o.steps > 0;
}

int Replay(CFuzzHarness& h, const SOptions& o) {
    std::ifstream in(o.replay);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<SFuzzOp> ops = ParseFuzzOps(text.str());
    std::vector<std::string> trace;
    h.trace = o.printTrace ? &trace : nullptr;
    std::string fault = RunFuzzOps(h, ops, o.pixels);
    h.trace = nullptr;
    for (const std::string& line : trace)
        std::printf("%s\n", line.c_str());
    std::printf("%s\n", fault.empty() ? "no fault" : fault.c_str());
    return fault.empty() ? 0 : 1;
}

long CountChecks(const std::vector<SFuzzOp>& ops) {
    return static_cast<long>(std::count_if(ops.begin(), ops.end(),
                                           [](const SFuzzOp& op) { return op.op == EOp::Check; }));
}

// A faulty episode: replayed alone, then shrunk.
void ReportFault(CFuzzHarness& h, const SOptions& o, const std::vector<SFuzzOp>& done,
                 const std::string& fault) {
    std::printf("\nFAULT in seed %u episode %d: %s\n", currentSeed, currentEpisode, fault.c_str());
    std::fflush(stdout);
    const std::string alone = RunFuzzOps(h, done, o.pixels);
    if (!SameFault(alone, fault)) {
        std::printf("--- replayed alone: %s; the %zu steps:\n%s---\n",
                    alone.empty() ? "no fault" : alone.c_str(), done.size(),
                    FormatFuzzOps(done).c_str());
        return;
    }
    std::printf("--- replayed alone: the same fault (%s)\n", alone.c_str());
    std::vector<SFuzzOp> shrunk = ShrinkFuzzOps(h, done, o.pixels);
    std::string again = RunFuzzOps(h, shrunk, o.pixels);
    std::printf("--- shrunk to %zu steps (%s)\n%s---\n", shrunk.size(), again.c_str(),
                FormatFuzzOps(shrunk).c_str());
    std::fflush(stdout);
}

int RunEpisodes(CFuzzHarness& h, const SOptions& o) {
    const DWORD begin = GetTickCount();
    const DWORD budget = static_cast<DWORD>(o.minutes * 60000);
    long episodes = 0, faults = 0, checks = 0;
    std::vector<SFuzzOp> done;
    std::vector<std::string> trace;
    int status = 0;
    auto goOn = [&] { return status == 0 || o.keepGoing; };
    for (int round = 0; goOn(); ++round) {
        for (int s = 0; s < o.seeds && goOn(); ++s) {
            currentSeed = o.seed + static_cast<unsigned>(s);
            for (int e = 0; e < o.episodes && goOn(); ++e) {
                currentEpisode = o.firstEpisode + round * o.episodes + e;
                std::mt19937 rng = EpisodeRng(currentSeed, currentEpisode);
                trace.clear();
                h.trace = o.twice || o.printTrace ? &trace : nullptr;
                std::string fault = RunFuzzEpisode(h, rng, o.steps, o.check, o.pixels, done);
                h.trace = nullptr;
                for (size_t i = 0; o.printTrace && i < trace.size(); ++i)
                    std::printf("%s\n", trace[i].c_str());
                const long episodeChecks = CountChecks(done);
                checks += episodeChecks;
                stepCounter += static_cast<long>(done.size()) - episodeChecks;
                ++episodes;
                if (fault.empty() && o.twice) {
                    const std::string differs = CompareReplay(h, done, o.pixels, trace);
                    if (!differs.empty())
                        fault = "the replay differs from the run: " + differs;
                }
                if (fault.empty())
                    continue;
                status = 1;
                ++faults;
                ReportFault(h, o, done, fault);
            }
        }
        if (budget == 0 || GetTickCount() - begin >= budget)
            break;
    }
    std::printf("seeds %u-%u: %ld episodes, %ld steps (and %ld checks), %.1f min, %ld faults\n",
                o.seed, o.seed + o.seeds - 1, episodes, stepCounter.load(), checks,
                (GetTickCount() - begin) / 60000.0, faults);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    SOptions o;
    if (!ParseArgs(argc, argv, o)) {
        std::fprintf(stderr, "usage: inkwell_fuzz [--seed S] [--seeds N] [--minutes M] "
                             "[--episodes E] [--episode E] [--steps K] [--check C] "
                             "[--no-pixels] [--hang SECONDS] [--twice] [--keep-going] "
                             "[--print-trace] [--replay FILE]\n");
        return 2;
    }
    AddVectoredExceptionHandler(1, OnCrash);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    std::thread watchdog(Watchdog, o.hangSeconds);
    int status = 0;
    {
        CFuzzHarness h;
        h.slowLimit = 2000;
        harness = &h;
        traceFile = CreateFileW(L"inkwell_fuzz_trace.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        h.startHook = TraceRestart;
        h.stepHook = [](bool starting) {
            if (starting && harness && harness->current)
                TraceStep(*harness->current);
            const DWORD now = GetTickCount();
            stepStart = starting ? (now != 0 ? now : 1) : 0;
        };
        if (!o.replay.empty()) {
            status = Replay(h, o);
        } else {
            status = RunEpisodes(h, o);
        }
    }
    harness = nullptr;
    finished = true;
    if (traceFile != INVALID_HANDLE_VALUE)
        CloseHandle(traceFile);
    watchdog.join();
    return status;
}
