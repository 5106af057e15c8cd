// Texts of the 8-bit interfaces (0.0 and 0.2) in code page 1252, with the
// errors of the host function that converts them. `where` names that
// function in the base library's form, "Class::Method()".
#pragma once

#include "base/TString.h"

#include <string>

// A NUL-terminated text from a plug-in: "<where> - Invalid arguments" for
// null, "<where> - MultiByteToWideChar() failed".
tlib::TString From1252(const char* text, const std::string& where);

// A text for a plug-in: "<where> - WideCharToMultiByte() failed".
std::string To1252(const tlib::TString& text, const std::string& where);
