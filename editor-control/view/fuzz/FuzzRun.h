// Sequences of fuzz steps on a harness: a random episode, the replay of a
// recorded sequence, the shrinking of a failing one and the comparison of
// two traces.
//
// An episode records its Check steps among its other steps, so the
// sequence it leaves behind replays exactly what ran: the same steps, the
// same checks, from the same fresh start.
#pragma once

#include "CFuzzHarness.h"

#include <random>
#include <string>
#include <vector>

namespace InkwellFuzz {

// Runs ops from a fresh start of h, checking at their Check steps and at
// the end; answers the first fault with the index of its step
// ("step N: ..."), or "".
std::string RunFuzzOps(CFuzzHarness& h, const std::vector<SFuzzOp>& ops, bool pixels,
                       int* failedStep = nullptr);

// Draws and applies steps steps on a fresh start of h (two steps before
// them set a size and a text), with a Check step after every checkEvery of
// them and at the end. The applied steps, checks included, land in done;
// answers the first fault or "".
std::string RunFuzzEpisode(CFuzzHarness& h, std::mt19937& rng, int steps, int checkEvery,
                           bool pixels, std::vector<SFuzzOp>& done);

// The generator of episode episode of seed seed: each episode can be drawn
// again on its own.
std::mt19937 EpisodeRng(unsigned seed, int episode);

// Shrinks a failing sequence while it still fails (any fault) when replayed
// on h: cuts it after the failing step, drops chunks, then single steps,
// then shortens texts. A sequence that does not fail when replayed comes
// back unchanged.
std::vector<SFuzzOp> ShrinkFuzzOps(CFuzzHarness& h, std::vector<SFuzzOp> ops, bool pixels);

// The same fault: at the same step and of the same kind (the figures of a
// slow step or a pixel count may differ).
bool SameFault(const std::string& a, const std::string& b);

// Replays ops on h with a trace and compares it with expected (a trace of
// the same steps): "" when they are the same, else the first line that
// differs.
std::string CompareReplay(CFuzzHarness& h, const std::vector<SFuzzOp>& ops, bool pixels,
                          const std::vector<std::string>& expected);

} // namespace InkwellFuzz
