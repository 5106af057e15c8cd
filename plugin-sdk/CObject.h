// QPlugin::CObject: the base of the kit's wrappers over host objects. It
// holds the object's handle; destroying a wrapper frees only the wrapper,
// never the host object. A process-wide count of live wrappers lets tests
// see that none is left behind.
#pragma once

#include "plugin-host/abi/PluginAbi.h"

namespace QPlugin {

class CObject {
public:
    explicit CObject(SObjectHandle handle);
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject();

    SObjectHandle GetHandle() const { return handle; }

    static long LiveCount();

protected:
    SObjectHandle handle;
};

// The plug-in itself (its otPlugin handle).
class CQBApplication : public CObject {
public:
    explicit CQBApplication(SObjectHandle handle) : CObject(handle) {}
};

} // namespace QPlugin
