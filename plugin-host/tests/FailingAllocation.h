// An allocation that fails on purpose: this test program replaces the global
// operator new (code of the static libraries linked into it uses it too), so
// a test can make one chosen allocation raise std::bad_alloc, as a real
// shortage of memory would.
#pragma once

#include <cstddef>

// The `nth` allocation of exactly `size` bytes from now (1 = the next one)
// fails, once. Returns how many allocations of that size were made since the
// last call (a test can count them first with nth = 0, which fails none).
int FailAllocation(std::size_t size, int nth);
