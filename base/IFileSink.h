// Codex::IFileSink: a Flow::ISink that writes a file and must be closed.
// Owners hold sinks through this interface and may delete them through it.
#pragma once

#include "base/ISink.h"

namespace Codex {

class IFileSink : public Flow::ISink {
public:
    virtual void Close() = 0;
    virtual ~IFileSink() = default;
};

} // namespace Codex
