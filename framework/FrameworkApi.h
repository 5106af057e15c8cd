// Export macro of the framework DLL: the one shared library that holds the
// application object, forms and controls, graphics and the framework's
// exception class for every module of the process.
#pragma once

#ifdef FRAMEWORK_BUILD
#define FW_API __declspec(dllexport)
#else
#define FW_API __declspec(dllimport)
#endif
