// The parts of the text that the four workers of one search share. Each
// worker takes the next part nobody has taken until none is left, so the
// parts go in the order of the text and a worker that starts late, or that
// the rest of the machine slows down, simply takes fewer of them: the search
// ends when the text is done, not when the slowest of four fixed quarters is.
//
// Threads. The parts' bounds are set before any worker starts and never
// change. Take() is the only call the workers share; the record of a part is
// written only by the worker that took it, and read by the user-interface
// thread only after every worker of the search has ended (joined).
#pragma once

#include "editor-control/text/SearchPart.h"

#include <atomic>
#include <memory>

namespace Inkwell {

class CSearchParts {
public:
    // count parts of about equal size over [start, end), in order.
    CSearchParts(int start, int end, int count);

    CSearchParts(const CSearchParts&) = delete;
    CSearchParts& operator=(const CSearchParts&) = delete;

    // How many parts a text of `units` units is cut into: four at least (one
    // for each worker), more for a long text, so that no part takes long.
    static int CountFor(int units);

    int Count() const { return count; }
    // The index of the next part nobody has taken, or -1 when none is left.
    int Take() {
        const int k = next.fetch_add(1, std::memory_order_relaxed);
        return k < count ? k : -1;
    }
    SSearchPart& operator[](int k) { return parts[k]; }
    const SSearchPart* Results() const { return parts.get(); }

private:
    int count;
    std::unique_ptr<SSearchPart[]> parts;
    std::atomic<int> next{0};
};

} // namespace Inkwell
