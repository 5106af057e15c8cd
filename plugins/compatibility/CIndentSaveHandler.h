// Compatibility's save stage: TABs at the start of a line, before any other
// character, are written as size spaces; every other TAB stays; spaces and
// TABs at the end of a line (and of the text) are dropped.
//
// It is a small state machine over code points (state 0 at a line's start,
// 1 after its first character that is not a leading TAB) with the pending
// whitespace not yet written. A write that reports the sink full ends the
// call after that character's state change; the next call goes on from the
// same state and pending whitespace.
#pragma once

#include "plugin-sdk/ISaveHandler.h"

#include "base/TStringBuilder.h"

#include <cstdint>

class CIndentSaveHandler : public QPlugin::ISaveHandler {
public:
    explicit CIndentSaveHandler(int32_t size) : size(size), state(0) {}

    void Process(Flow::CTextReader* reader, Flow::CWriter* writer) override;

private:
    int32_t size;
    int32_t state;
    tlib::TStringBuilder pending;

    // Writes c after the pending whitespace; returns the sink's answer.
    bool WriteText(Flow::CWriter* writer, uint32_t c);
};
