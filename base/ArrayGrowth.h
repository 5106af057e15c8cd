// Growth rule of the array indexes: capacity grows by half, to at least the
// needed count and at least 8 (8, 12, 18, 27, 40, 60, ...).
#pragma once

#include "base/MinMax.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace tlib {

// The new capacity for at least minItems elements of elementSize bytes.
// A size the address space cannot hold is an allocation failure.
inline int32_t GrowArrayCapacity(int32_t capacity, int32_t minItems, size_t elementSize) {
    int64_t grown = static_cast<int64_t>(capacity) + capacity / 2;
    grown = max<int64_t>(max<int64_t>(grown, minItems), 8);
    if (grown > INT32_MAX)
        grown = max<int64_t>(minItems, 8);
    if (static_cast<uint64_t>(grown) * elementSize > static_cast<uint64_t>(PTRDIFF_MAX))
        throw std::bad_alloc();
    return static_cast<int32_t>(grown);
}

} // namespace tlib
