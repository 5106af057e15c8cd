/*
 * Counts allocations of one watched size in a replaced global operator new and throws
 * std::bad_alloc on the chosen one. FailAllocation resets the count and arms that next failure.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> watchedSize{0};
std::atomic<int> seen{0};
std::atomic<int> failAt{0};
} // namespace

int FailAllocation(std::size_t size, int nth) {
    int before = seen.exchange(0);
    failAt = nth;
    watchedSize = size;
    return before;
}

void* operator new(std::size_t size) {
    if (size == watchedSize.load() && size != 0) {
        int count = ++seen;
        if (count == failAt.load()) {
            failAt = 0;
            throw std::bad_alloc();
        }
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
