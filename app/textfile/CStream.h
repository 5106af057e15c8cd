// CStream: the bounded buffer between two save stages, the sink of the
// stage before it and the source of the stage after it.
//
// A write that does not fit fills the buffer, keeps the rest in an overflow
// and reports "full": the writer stops until the reader has drained the
// stream. The buffer is reused: when a read finds everything handed out, the
// stream starts again at the buffer's start. That reset happens at the next
// ReadData or ReadDataSize call, which by the source contract ends the life
// of the block handed out before, never at write time, since the reader may
// still hold its block. A write clears AtEnd, so a reader resumes (Reset)
// after more data arrived. The last unit ever written is kept for
// CheckTextEnd, whatever resets happened since.
#pragma once

#include "base/ISink.h"
#include "base/ISource.h"

#include <cstdint>

class CStream : public Flow::ISource, public Flow::ISink {
public:
    // buffer: capacity units, owned by the caller.
    CStream(wchar_t* buffer, uint32_t capacity);
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;
    ~CStream();

    bool HasData() override { return !AtEnd; }
    bool ReadData(const void** data, uint32_t* bytes) override;
    bool ReadDataSize(uint32_t bytes, const void** data) override;
    bool WriteData(const void* data, uint32_t bytes) override;

    bool HasRoom() const { return Count != Capacity; }
    // Throws fw::Exception "Invalid text format" unless the last unit ever
    // written is LF (a stream never written passes).
    void CheckTextEnd() const;
    // Units moved in and out so far, for the pump's progress check.
    uint64_t GetTraffic() const { return traffic; }

private:
    wchar_t* Buffer;
    uint32_t Capacity;
    uint32_t Count;
    wchar_t* Overflow;
    uint32_t OverflowCount;
    uint32_t ReadPosition;
    bool AtEnd;
    uint32_t overflowStart; // first waiting unit in Overflow
    bool written;           // a unit was ever written
    wchar_t lastUnit;
    uint64_t traffic;

    // Moves up to `room` overflow units to Buffer + Count.
    void TakeOverflow(uint32_t room);
};
