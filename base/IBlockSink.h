// Flow::IBlockSink: the second face of a sink that lends its own buffer
// (found with dynamic_cast from the Flow::ISink), so that a writer
// can produce its bytes where the sink would otherwise have copied them (a
// save encodes straight into the blocks the file's writer thread writes).
//
// GetSpace gives room for at least `minimum` bytes at the end of what the
// sink holds; Produced then adds the first `bytes` of that room to the
// output, after everything written before. The room is valid only until the
// next call on the sink, WriteData included: a writer asks again after each
// Produced. WriteData and lent room may be used in turn; the bytes keep
// their order. Failures throw as WriteData's do.
#pragma once

#include <cstdint>

namespace Flow {

class IBlockSink {
public:
    // The largest `minimum` every lender takes.
    static const uint32_t kLargestMinimum = 4096;

    virtual uint8_t* GetSpace(uint32_t minimum, uint32_t* room) = 0;
    virtual void Produced(uint32_t bytes) = 0;

protected:
    ~IBlockSink() = default;
};

} // namespace Flow
