// QPlugin::CSinkWrapper: a host sink (otSink) as a Flow::ISink.
//
// A save handler writes one code point at a time; one host call per write
// would dominate a save. The wrapper gathers writes and hands them to the
// host in one call when a few kilobytes have gathered, answering "full"
// exactly when the host answered so. The kit flushes the rest at the end of
// every save event, so the host's protocol (take every write whole, no write
// after "full" until the next event) is kept.
#pragma once

#include "plugin-sdk/CObject.h"

#include "base/ISink.h"

#include <cstdint>
#include <vector>

namespace QPlugin {

class CSinkWrapper : public CObject, public Flow::ISink {
public:
    static constexpr uint32_t FlushBytes = 8192;

    explicit CSinkWrapper(SObjectHandle sink) : CObject(sink) {}

    bool WriteData(const void* data, uint32_t bytes) override;
    // Hands what has gathered to the host; returns the host's answer (false
    // when nothing was pending).
    bool Flush();

private:
    std::vector<unsigned char> pending;
};

} // namespace QPlugin
