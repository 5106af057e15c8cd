// Flow::ISink: a push sink of bytes (UTF-16 text, low byte first).
//
// WriteData takes all of the given bytes. It returns true when the sink is
// now full: the bytes were accepted, but the writer must not write again
// until the sink has been drained. An object is never destroyed through this
// interface; its owner destroys it under its own type.
#pragma once

#include <cstdint>

namespace Flow {

class ISink {
public:
    // Returns true when the sink is full.
    virtual bool WriteData(const void* data, uint32_t bytes) = 0;

protected:
    ~ISink() = default;
};

} // namespace Flow
