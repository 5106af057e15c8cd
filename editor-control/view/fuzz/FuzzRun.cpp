/*
 * Runs fuzz steps on a CFuzzHarness: it replays a recorded sequence, draws and records a random
 * episode, shrinks a failing sequence by rerunning cut-down copies, and compares a replay's trace
 * with a run's. Each run starts with h.Start, so its outcome rests on the steps alone, and each
 * fault reads "step N: " plus the harness's message.
 */
#include "FuzzRun.h"

#include <algorithm>

namespace InkwellFuzz {

namespace {

SFuzzOp CheckStep() {
    SFuzzOp op;
    op.op = EOp::Check;
    return op;
}

// "step 12: window differs from a full repaint: 40 pixels, ..." -> "window
// differs from a full repaint": what kind of fault, without the figures.
std::string FaultKind(const std::string& fault) {
    std::string s = fault;
    if (s.compare(0, 5, "step ") == 0) {
        const size_t colon = s.find(": ");
        s = colon == std::string::npos ? s : s.substr(colon + 2);
    }
    return s.substr(0, s.find(':'));
}

} // namespace

std::string RunFuzzOps(CFuzzHarness& h, const std::vector<SFuzzOp>& ops, bool pixels,
                       int* failedStep) {
    h.checkPixels = pixels;
    h.Start(L"", 600, 400);
    // A final Check is added unless the last step already is one: three steps ending in Insert
    // apply four, the fourth a Check, and an empty list applies just the Check.
    const size_t count = ops.size() + (ops.empty() || ops.back().op != EOp::Check ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const std::string fault = h.Apply(i < ops.size() ? ops[i] : CheckStep());
        if (!fault.empty()) {
            if (failedStep)
                *failedStep = static_cast<int>(i);
            return "step " + std::to_string(i) + ": " + fault;
        }
    }
    return "";
}

std::string RunFuzzEpisode(CFuzzHarness& h, std::mt19937& rng, int steps, int checkEvery,
                           bool pixels, std::vector<SFuzzOp>& done) {
    done.clear();
    h.checkPixels = pixels;
    h.Start(L"", 600, 400);
    SFuzzState state = h.State();
    SFuzzOp size;
    size.op = EOp::Size;
    // The window is 100 to 999 pixels wide and 60 to 759 high.
    size.a = 100 + static_cast<int>(rng() % 900);
    size.b = 60 + static_cast<int>(rng() % 700);
    SFuzzOp buffer = MakeFuzzOp(rng, state);
    buffer.op = EOp::SetBuffer;
    buffer.text.clear();
    // The text has up to 79 lines, each the first 120 units of a generated text with its newlines
    // and U+0001 units turned into spaces, then a newline.
    const int lines = static_cast<int>(rng() % 80);
    for (int i = 0; i < lines; ++i) {
        SFuzzOp words = MakeFuzzOp(rng, state);
        std::wstring line = words.text.substr(0, 120);
        std::replace(line.begin(), line.end(), L'\n', L' ');
        std::replace(line.begin(), line.end(), L'\x0001', L' ');
        buffer.text += line + L"\n";
    }
    // a carries the length of the whole text.
    buffer.a = static_cast<int>(buffer.text.size());
    auto apply = [&](const SFuzzOp& op) {
        done.push_back(op);
        const std::string fault = h.Apply(op);
        // The number is the step's index in done, Check steps included, so it matches RunFuzzOps
        // run on done.
        return fault.empty() ? fault : "step " + std::to_string(done.size() - 1) + ": " + fault;
    };
    for (const SFuzzOp& op : {size, buffer}) {
        const std::string fault = apply(op);
        if (!fault.empty())
            return fault;
    }
    for (int i = 0; i < steps; ++i) {
        state = h.State();
        std::string fault = apply(MakeFuzzOp(rng, state));
        // With 25 steps and checkEvery 10, checks follow steps 10, 20 and 25.
        if (fault.empty() && ((i + 1) % checkEvery == 0 || i + 1 == steps))
            fault = apply(CheckStep());
        if (!fault.empty())
            return fault;
    }
    return "";
}

std::mt19937 EpisodeRng(unsigned seed, int episode) {
    // Seed 1 with episode 2 gives 1000005, and the product wraps in unsigned arithmetic.
    return std::mt19937(seed * 1000003u + static_cast<unsigned>(episode));
}

std::vector<SFuzzOp> ShrinkFuzzOps(CFuzzHarness& h, std::vector<SFuzzOp> ops, bool pixels) {
    int failed = -1;
    const std::string fault = RunFuzzOps(h, ops, pixels, &failed);
    if (fault.empty())
        return ops;
    // Steps after the failing one never matter.
    ops.resize(std::min(ops.size(), static_cast<size_t>(failed) + 1));
    // A candidate must fail the same way: a shrink that drifts to another
    // fault (a slow step, say) loses the one it was after.
    const std::string kind = FaultKind(fault);
    auto fails = [&](const std::vector<SFuzzOp>& candidate) {
        const std::string f = RunFuzzOps(h, candidate, pixels);
        return !f.empty() && FaultKind(f) == kind;
    };
    // Chunks are half the sequence, then a quarter, and so on down to single steps. A kept cut
    // leaves at in place, because the steps after it move up into that place.
    for (size_t chunk = ops.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t at = 0; at < ops.size();) {
            std::vector<SFuzzOp> candidate(ops.begin(), ops.begin() + at);
            candidate.insert(candidate.end(), ops.begin() + std::min(ops.size(), at + chunk),
                             ops.end());
            // An empty candidate is never tried, so the last remaining step cannot be dropped.
            if (!candidate.empty() && fails(candidate))
                ops = candidate;
            else
                at += chunk;
        }
    }
    // Shorter texts, where the fault stays.
    for (size_t i = 0; i < ops.size(); ++i) {
        // Each text loses its back half while the fault stays: ten units become five, then two,
        // then one. The first try that loses the fault ends this step.
        while (ops[i].text.size() > 1) {
            std::vector<SFuzzOp> candidate = ops;
            std::wstring& t = candidate[i].text;
            t.erase(t.size() / 2, (t.size() + 1) / 2);
            // A SetBuffer length is clamped to the shortened text.
            if (candidate[i].op == EOp::SetBuffer && candidate[i].a >= 0)
                candidate[i].a = static_cast<int>(std::min<size_t>(candidate[i].a, t.size()));
            if (!fails(candidate))
                break;
            ops = candidate;
        }
    }
    return ops;
}

bool SameFault(const std::string& a, const std::string& b) {
    // Both the "step N" part and the kind must match, and an empty fault never matches.
    const std::string stepA = a.substr(0, a.find(": ")), stepB = b.substr(0, b.find(": "));
    return !a.empty() && !b.empty() && stepA == stepB && FaultKind(a) == FaultKind(b);
}

std::string CompareReplay(CFuzzHarness& h, const std::vector<SFuzzOp>& ops, bool pixels,
                          const std::vector<std::string>& expected) {
    std::vector<std::string> replayed;
    // The caller's trace is set aside and put back afterwards, and the replay's fault is ignored.
    std::vector<std::string>* saved = h.trace;
    h.trace = &replayed;
    RunFuzzOps(h, ops, pixels);
    h.trace = saved;
    // A differing line among those both traces hold is reported before any length difference.
    const size_t n = std::min(expected.size(), replayed.size());
    for (size_t i = 0; i < n; ++i)
        if (expected[i] != replayed[i])
            return "trace line " + std::to_string(i) + ": run \"" + expected[i] + "\", replay \"" +
                   replayed[i] + "\"";
    if (expected.size() != replayed.size())
        return "the run traced " + std::to_string(expected.size()) + " lines, the replay " +
               std::to_string(replayed.size());
    return "";
}

} // namespace InkwellFuzz
