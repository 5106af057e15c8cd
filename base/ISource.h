// Flow::ISource: a pull source of byte blocks (UTF-16 text, low byte first).
//
// The contract every source keeps:
// - HasData is true until the source has reported its end.
// - ReadData hands out the next block and consumes it, returning false: a
//   non-empty, even byte count, valid until the next call on the source. It
//   returns true (and hands out nothing) when nothing is left. A block may
//   end between the two units of a surrogate pair.
// - ReadDataSize hands out exactly the bytes asked for, or nothing (true,
//   the source has ended) when fewer remain; a source may refuse it by
//   throwing.
// - A source refilled after its end may deliver again; readers resume it
//   with CTextReader::Reset.
// An object is never destroyed through this interface; its owner destroys
// it under its own type.
#pragma once

#include <cstdint>

namespace Flow {

class ISource {
public:
    virtual bool HasData() = 0;
    // Returns true at the end.
    virtual bool ReadData(const void** data, uint32_t* bytes) = 0;
    // Returns true at the end.
    virtual bool ReadDataSize(uint32_t bytes, const void** data) = 0;

protected:
    ~ISource() = default;
};

} // namespace Flow
