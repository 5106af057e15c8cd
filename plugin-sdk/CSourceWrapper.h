// QPlugin::CSourceWrapper: a host source (otSource) as a Flow::ISource, so
// that a Flow::CTextReader can read a save's text from the host.
#pragma once

#include "plugin-sdk/CObject.h"

#include "base/ISource.h"

namespace QPlugin {

class CSourceWrapper : public CObject, public Flow::ISource {
public:
    explicit CSourceWrapper(SObjectHandle source) : CObject(source) {}

    bool HasData() override;
    bool ReadData(const void** data, uint32_t* bytes) override;
    bool ReadDataSize(uint32_t bytes, const void** data) override;
};

} // namespace QPlugin
