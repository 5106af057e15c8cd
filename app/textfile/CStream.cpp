/*
 * Writes fill Buffer and spill any excess into a single Overflow array. Reads hand out Buffer's
 * contents and refill it from Overflow only when a later read call ends the previous block.
 * WriteData refuses new data while any overflow is still waiting.
 */
#include "app/textfile/CStream.h"

#include "framework/Exception.h"

#include <cstring>

CStream::CStream(wchar_t* buffer, uint32_t capacity)
    : Buffer(buffer), Capacity(capacity), Count(0), Overflow(nullptr), OverflowCount(0),
      ReadPosition(0), AtEnd(false), overflowStart(0), written(false), lastUnit(0), traffic(0) {}

CStream::~CStream() {
    delete[] Overflow;
}

// Copies from overflowStart onward. Freeing the emptied overflow is what lets WriteData accept
// data again.
void CStream::TakeOverflow(uint32_t room) {
    uint32_t n = OverflowCount < room ? OverflowCount : room;
    std::memcpy(Buffer + Count, Overflow + overflowStart, n * sizeof(wchar_t));
    Count += n;
    overflowStart += n;
    OverflowCount -= n;
    if (OverflowCount == 0) {
        delete[] Overflow;
        Overflow = nullptr;
        overflowStart = 0;
    }
}

bool CStream::WriteData(const void* data, uint32_t bytes) {
    if (bytes % 2)
        throw fw::Exception("CStream::WriteData() - Invalid alignment");
    if (OverflowCount)
        throw fw::Exception("CStream::WriteData() - Buffer full");
    uint32_t units = bytes / 2;
    if (units == 0)
        return false;
    const wchar_t* in = static_cast<const wchar_t*>(data);
    uint32_t room = Capacity - Count;
    uint32_t now = units < room ? units : room;
    // For example, with Capacity 8, Count 5 and a 6-unit write, 3 units go to Buffer, 3 go to
    // Overflow, and the call returns true for full.
    if (units > room) {
        // Allocated first, so that a failure leaves the stream as it was.
        Overflow = new wchar_t[units - room];
        std::memcpy(Overflow, in + room, (units - room) * sizeof(wchar_t));
        OverflowCount = units - room;
        overflowStart = 0;
    }
    std::memcpy(Buffer + Count, in, now * sizeof(wchar_t));
    Count += now;
    AtEnd = false;
    written = true;
    // Taken from the whole write, overflow part included, so CheckTextEnd sees the true last unit.
    lastUnit = in[units - 1];
    traffic += units;
    return units > room;
}

bool CStream::ReadData(const void** data, uint32_t* bytes) {
    if (ReadPosition == Count) {
        // Everything was handed out: the reader is done with it.
        Count = 0;
        ReadPosition = 0;
        if (OverflowCount == 0) {
            AtEnd = true;
            return true;
        }
        TakeOverflow(Capacity);
    }
    *data = Buffer + ReadPosition;
    *bytes = (Count - ReadPosition) * 2;
    traffic += Count - ReadPosition;
    ReadPosition = Count;
    return false;
}

bool CStream::ReadDataSize(uint32_t bytes, const void** data) {
    if (bytes % 2)
        throw fw::Exception("CStream::ReadData() - Invalid alignment");
    uint32_t units = bytes / 2;
    if (units > Capacity)
        throw fw::Exception("CStream::ReadData() - Invalid size");
    if (ReadPosition == Count) {
        Count = 0;
        ReadPosition = 0;
    }
    // A request longer than the unread run moves the tail to the buffer's start and refills behind
    // it; it fits because units > Capacity was refused above. If even the overflow cannot cover
    // it, AtEnd is set and nothing is consumed.
    if (units > Count - ReadPosition) {
        if (units > Count - ReadPosition + OverflowCount) {
            AtEnd = true;
            return true;
        }
        std::memmove(Buffer, Buffer + ReadPosition, (Count - ReadPosition) * sizeof(wchar_t));
        Count -= ReadPosition;
        ReadPosition = 0;
        TakeOverflow(Capacity - Count);
    }
    *data = Buffer + ReadPosition;
    ReadPosition += units;
    traffic += units;
    return false;
}

void CStream::CheckTextEnd() const {
    if (written && lastUnit != L'\n')
        throw fw::Exception("Invalid text format");
}
