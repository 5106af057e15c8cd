/*
 * Keeps the live-wrapper count with interlocked operations; LiveCount reads it atomically through
 * a compare-exchange of 0 with 0.
 */
#include "plugin-sdk/CObject.h"

#include "base/WinApi.h"

namespace QPlugin {

namespace {
volatile LONG liveObjects = 0;
}

CObject::CObject(SObjectHandle handle) : handle(handle) {
    InterlockedIncrement(&liveObjects);
}

CObject::~CObject() {
    InterlockedDecrement(&liveObjects);
}

long CObject::LiveCount() {
    return InterlockedCompareExchange(&liveObjects, 0, 0);
}

} // namespace QPlugin
