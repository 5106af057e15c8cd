// The exceptions of loading a document. They live with the file format code,
// the lowest layer that raises them; the document window and the document
// code above it catch them.
//
// TFileLoadException: a framework exception with one more byte, the failure
//   kind: 0 file not found, 1 invalid format, 2 file too large (the text
//   cannot be held in memory), 3 not a file (a folder, a pipe, a device);
//   kind 3 carries the text shown to the user, which names the path.
// CUnicodeException: raised by the decoding steps; the loader turns it into
//   TFileLoadException kind 1.
// CLoadCancelledException: no data; the user cancelled loading.
#pragma once

#include "framework/Exception.h"

#include <cstdint>
#include <string>

class TFileLoadException : public fw::Exception {
public:
    enum : uint8_t { NotFound = 0, InvalidFormat = 1, TooLarge = 2, NotAFile = 3 };

    TFileLoadException(std::string message, uint8_t kind, std::string reason = std::string())
        : fw::Exception(std::move(message)), kind(kind), reason(std::move(reason)) {}

    uint8_t Kind() const { return kind; }
    // The user's text of a NotAFile failure; empty for the other kinds.
    const std::string& Reason() const { return reason; }

private:
    uint8_t kind;
    std::string reason;
};

class CUnicodeException : public fw::Exception {
public:
    using fw::Exception::Exception;
};

class CLoadCancelledException {};
