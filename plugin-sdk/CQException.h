// QPlugin::CQException: the kit's exception. A plug-in throws it with a
// message; the kit catches it at every export and reports the message to the
// host, which then treats the call as a plug-in failure.
#pragma once

#include "base/TString.h"

#include <cstdint>
#include <cwchar>

namespace QPlugin {

class CQException {
public:
    explicit CQException(const tlib::TString& message) : message(message) {}
    explicit CQException(const wchar_t* text)
        : message(static_cast<uint32_t>(std::wcslen(text)), text) {}

    const tlib::TString& GetMessage() const { return message; }

private:
    tlib::TString message;
};

} // namespace QPlugin
