/*
 * Constructs the framework exception; a null C string yields an empty message.
 */
#include "Exception.h"

#include <utility>

namespace fw {

Exception::Exception(std::string message) : message(std::move(message)) {}

Exception::Exception(const char* message) : message(message ? message : "") {}

Exception::~Exception() = default;

} // namespace fw
