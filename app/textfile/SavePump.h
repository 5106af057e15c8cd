// The save pump: runs the text through a chain of save stages joined by
// CStreams of kStreamUnits units, the last stage writing into the file's
// sink.
//
// A stage runs while its source has data and its output has room. When an
// output stream is full the pump drains it downstream first; when a stage's
// source is exhausted the stage has finished once every stage before it has
// finished, and otherwise the pump goes back to the earliest unfinished
// stage for more input. A finished stage's output must end with LF
// ("Invalid text format"). When the stages keep being called without any
// unit moving (a stage that never consumes its input: a thousand calls and
// more), the save fails with "Invalid text format" too, so the pump ends for
// every input.
//
// With one stage there are no streams: it reads the text source directly.
#pragma once

#include "plugin-host/ISaveHandler.h"

#include <cstdint>
#include <vector>

namespace SavePump {

const uint32_t kStreamUnits = 32768;

// Returns the stage whose Process reported failure, or null when the text
// went through. Exceptions of the stages and the streams pass through.
ISaveHandler* Run(const std::vector<ISaveHandler*>& stages, Flow::ISource* text, Flow::ISink* file);

} // namespace SavePump
