// Flow::CTextReader: reads code points from an ISource, joining surrogate
// pairs that a block boundary splits. Nothing is copied: the reader walks
// the source's own blocks.
//
// The reading loop is
//     while (reader.HasData()) c = reader.NextChar();
// and every NextChar must follow its own HasData (the "gate"). HasData
// reports false once the source has reported its end, without asking it
// again; a source refilled later is resumed with Reset, then HasData.
#pragma once

#include "base/ISource.h"

#include <cstdint>

namespace Flow {

class CTextReader {
public:
    // Reads the first block at once.
    explicit CTextReader(ISource* source);

    bool HasData();
    uint32_t NextChar();
    void Reset();

private:
    ISource* source;
    bool atEnd;
    const wchar_t* block;
    int32_t units;
    int32_t position;
    bool gate;

    // Asks the source for its next block; returns false at its end.
    bool Fetch();
};

} // namespace Flow
