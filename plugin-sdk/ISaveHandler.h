// QPlugin::ISaveHandler: one save stage of a plug-in (not the host's
// interface of the same name). Process reads characters while the reader
// has data and writes them; it returns when the reader has no data or when a
// write reports that the sink is full, keeping whatever state it needs for
// the next call of the same save.
#pragma once

#include "base/CTextReader.h"
#include "base/CWriter.h"

namespace QPlugin {

class ISaveHandler {
public:
    virtual ~ISaveHandler() = default;
    virtual void Process(Flow::CTextReader* reader, Flow::CWriter* writer) = 0;
};

} // namespace QPlugin
