// Reference counts shared between threads: strings and container indexes
// travel from worker threads to the user-interface thread, so their counts
// change with interlocked operations. This makes sharing safe, not
// concurrent mutation of one container.
#pragma once

namespace tlib {

template <typename T> inline void AtomicIncrement(T* counter) {
    __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
}

// Returns the new value.
template <typename T> inline T AtomicDecrement(T* counter) {
    return __atomic_sub_fetch(counter, 1, __ATOMIC_ACQ_REL);
}

template <typename T> inline T AtomicLoad(const T* counter) {
    return __atomic_load_n(counter, __ATOMIC_ACQUIRE);
}

} // namespace tlib
