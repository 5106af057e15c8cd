// Export macro of Inkwell.dll, the editor-control library. Only the
// component class JInkwell is exported; everything else is internal.
//
// INKWELL_BUILD: compiling the library itself (exports).
// INKWELL_STATIC: linking the library's objects directly (the library's own
// tests); nothing is imported.
// Otherwise (the programs that load Inkwell.dll): imports.
#pragma once

#if defined(INKWELL_BUILD)
#define INKWELL_API __declspec(dllexport)
#elif defined(INKWELL_STATIC)
#define INKWELL_API
#else
#define INKWELL_API __declspec(dllimport)
#endif
