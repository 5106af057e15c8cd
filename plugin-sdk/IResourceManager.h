// QPlugin::IResourceManager: releases host objects that the plug-in may
// free early (the host's ReleaseObject) together with their wrappers.
#pragma once

#include "plugin-host/abi/PluginAbi.h"

namespace QPlugin {

class IResourceManager {
public:
    virtual void ReleaseObject(SObjectHandle handle) = 0;

protected:
    ~IResourceManager() = default;
};

} // namespace QPlugin
