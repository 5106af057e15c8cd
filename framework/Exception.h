// The framework's exception class: an 8-bit (code page 1252) message, thrown
// by value and caught by reference. The text engine, the editor control, the
// application and the plug-in host throw it; the base library throws
// tlib::TException instead.
#pragma once

#include "FrameworkApi.h"

#include <string>

namespace fw {

class FW_API Exception {
public:
    explicit Exception(std::string message);
    explicit Exception(const char* message);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    virtual ~Exception();

    const std::string& Message() const { return message; }

private:
    std::string message;
};

} // namespace fw
