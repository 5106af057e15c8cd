/*
 * Walks an ISource's blocks as UTF-16 code units. Fetch replaces the current block, and HasData
 * arms the gate that each NextChar needs.
 */
#include "base/CTextReader.h"

#include "base/TException.h"
#include "base/Utf16.h"

namespace Flow {

CTextReader::CTextReader(ISource* source)
    : source(source), atEnd(false), block(nullptr), units(0), position(0), gate(false) {
    Fetch();
}

bool CTextReader::Fetch() {
    const void* data = nullptr;
    uint32_t bytes = 0;
    atEnd = source->ReadData(&data, &bytes);
    if (atEnd)
        return false;
    block = static_cast<const wchar_t*>(data);
    // An odd trailing byte is not counted as a unit.
    units = static_cast<int32_t>(bytes / 2);
    position = 0;
    return true;
}

bool CTextReader::HasData() {
    gate = true;
    if (atEnd)
        return false;
    if (position < units)
        return true;
    return Fetch();
}

uint32_t CTextReader::NextChar() {
    if (atEnd || position >= units)
        throw tlib::TException(L"CTextReader::NextChar() - No available source data");
    if (!gate)
        throw tlib::TException(
            L"CTextReader::NextChar() - HasData() must be called before calling this method");
    gate = false;
    uint32_t u = static_cast<uint16_t>(block[position++]);
    // A low surrogate with no high one before it is invalid data.
    if (tlib::IsLowSurrogate(u))
        throw tlib::TException(L"CTextReader::NextChar() - Invalid character data");
    if (!tlib::IsHighSurrogate(u))
        return u;
    // When the high surrogate was the block's last unit, its low half is the next block's first,
    // and Fetch has reset position to 0 for it. For D83D then DE00 the result is 0x1F600.
    if (position == units) {
        // The pair continues in the next block.
        if (!Fetch())
            throw tlib::TException(L"CTextReader::NextChar() - Invalid character data");
        if (units == 0)
            throw tlib::TException(L"CTextReader::NextChar() - No available source data");
    }
    uint32_t l = static_cast<uint16_t>(block[position++]);
    if (!tlib::IsLowSurrogate(l))
        throw tlib::TException(L"CTextReader::NextChar() - Invalid character data");
    return tlib::JoinSurrogates(u, l);
}

void CTextReader::Reset() {
    // Block, units and position are kept, so the next HasData resumes where reading stopped and
    // fetches a new block once this one is used up.
    atEnd = false;
    gate = false;
}

} // namespace Flow
