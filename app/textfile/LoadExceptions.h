// The exceptions of loading a document. They live with the file format code,
// the lowest layer that raises them; the document window and the document
// code above it catch them.
//
// TFileLoadException: a framework exception with one more byte, the failure
//   kind: 0 file not found, 1 invalid format, 2 file too large (the text
//   cannot be held in memory).
// CUnicodeException: raised by the decoding steps; the loader turns it into
//   TFileLoadException kind 1.
// CLoadCancelledException: no data; the user cancelled loading.
#pragma once

#include "framework/Exception.h"

#include <cstdint>
#include <string>

class TFileLoadException : public fw::Exception {
public:
    enum : uint8_t { NotFound = 0, InvalidFormat = 1, TooLarge = 2 };

    TFileLoadException(std::string message, uint8_t kind)
        : fw::Exception(std::move(message)), kind(kind) {}

    uint8_t Kind() const { return kind; }

private:
    uint8_t kind;
};

class CUnicodeException : public fw::Exception {
public:
    using fw::Exception::Exception;
};

class CLoadCancelledException {};
