/*
 * Forwards each ISource call straight to the host with the source's handle; unlike the sink there
 * is no buffering, so every read is one host call.
 */
#include "plugin-sdk/CSourceWrapper.h"

#include "plugin-sdk/HostTable.h"

namespace QPlugin {

bool CSourceWrapper::HasData() {
    return Host().SourceHasData(handle);
}

bool CSourceWrapper::ReadData(const void** data, uint32_t* bytes) {
    return Host().SourceReadData(handle, data, bytes);
}

bool CSourceWrapper::ReadDataSize(uint32_t bytes, const void** data) {
    return Host().SourceReadDataSize(handle, bytes, data);
}

} // namespace QPlugin
