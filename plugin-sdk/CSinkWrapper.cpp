/*
 * Gathers a save handler's small writes into pending and passes them to the host in one
 * SinkWriteData call once FlushBytes have gathered or when the kit calls Flush.
 */
#include "plugin-sdk/CSinkWrapper.h"

#include "plugin-sdk/HostTable.h"

namespace QPlugin {

bool CSinkWrapper::WriteData(const void* data, uint32_t bytes) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    pending.insert(pending.end(), p, p + bytes);
    // Example: with 4-byte writes the 2048th write brings pending to 8192 bytes and triggers the
    // host call; earlier writes report "not full".
    if (pending.size() < FlushBytes)
        return false;
    return Flush();
}

bool CSinkWrapper::Flush() {
    if (pending.empty())
        return false;
    // pending is cleared whatever the host answers, so a flush never sends the same bytes twice.
    bool full = Host().SinkWriteData(handle, pending.data(), static_cast<uint32_t>(pending.size()));
    pending.clear();
    return full;
}

} // namespace QPlugin
