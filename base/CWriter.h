// Flow::CWriter: writes code points and strings into an ISink. Each write
// returns the sink's answer: true means the sink is now full and the caller
// stops writing until it has been drained.
#pragma once

#include "base/ISink.h"
#include "base/TString.h"

#include <cstdint>

namespace Flow {

class CWriter {
public:
    explicit CWriter(ISink* sink) : sink(sink) {}

    // One write per code point: 2 bytes, or 4 for a surrogate pair.
    bool WriteChar(int32_t codePoint);
    // One write of all units of s (0 bytes for the empty string).
    bool WriteString(tlib::TString s);

private:
    ISink* sink;
};

} // namespace Flow
