/*
 * Owns one heap wide-string message per exception: the variadic constructor formats it, copies
 * duplicate it, a move takes it over and the destructor frees it with delete[].
 */
#include "base/TException.h"

#include "base/WideFormat.h"

#include <cstdarg>
#include <cwchar>
#include <new>

namespace tlib {

namespace {

const wchar_t kFormatFailed[] = L"TException::TException() - Invalid message format";

// Copies the terminator too, hence n + 1 units.
wchar_t* CopyText(const wchar_t* text) {
    size_t n = std::wcslen(text);
    wchar_t* copy = new wchar_t[n + 1];
    std::wmemcpy(copy, text, n + 1);
    return copy;
}

} // namespace

TException::TException(const wchar_t* format, ...) : message(nullptr) {
    va_list args;
    va_start(args, format);
    message = FormatWide(format, args);
    va_end(args);
    // A format the C runtime rejects still leaves a message that says so.
    if (!message)
        message = CopyText(kFormatFailed);
}

TException::TException(const TException& other) : message(CopyText(other.GetMessage())) {}

TException::TException(TException&& other) noexcept : message(other.message) {
    other.message = nullptr;
}

// The copy is made before the old message is freed, so a failed allocation leaves this object
// unchanged.
TException& TException::operator=(const TException& other) {
    if (this != &other) {
        wchar_t* copy = CopyText(other.GetMessage());
        delete[] message;
        message = copy;
    }
    return *this;
}

TException::~TException() {
    delete[] message;
}

const wchar_t* TException::GetMessage() const {
    // A moved-from exception has a null message.
    return message ? message : L"";
}

} // namespace tlib
