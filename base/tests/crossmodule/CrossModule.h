// A DLL that throws and allocates on its own side of a module boundary, to
// show that exceptions and heap blocks cross modules (the C++ runtime is
// shared by every module of the process).
#pragma once

#include "base/TString.h"

#ifdef CROSSMODULE_BUILD
#define CROSSMODULE_API __declspec(dllexport)
#else
#define CROSSMODULE_API __declspec(dllimport)
#endif

namespace crossmodule {

CROSSMODULE_API void ThrowFrameworkException(const char* text);
CROSSMODULE_API void ThrowBaseException(const wchar_t* text);
// A string whose buffer is allocated in the DLL.
CROSSMODULE_API tlib::TString MakeString(const wchar_t* text);
// Takes a string made by the caller and drops it in the DLL; returns its
// code-point count.
CROSSMODULE_API uint32_t ConsumeString(tlib::TString s);

} // namespace crossmodule
