// Codex::CFileSystem: the one place where the base library opens files. It
// turns SFileOptions into CreateFileW's share mode and flags and makes file
// sinks. It holds no state; its operations are static.
#pragma once

#include "base/IFileSink.h"
#include "base/SFileOptions.h"
#include "base/TString.h"
#include "base/WinApi.h"

#include <cstdint>

namespace Codex {

class CFileSystem {
public:
    // Every flag false, except attribute normal = !noAttribute.
    static SFileOptions GetDefaultOptions(bool noAttribute);

    // CreateFileW's share mode and flags-and-attributes for the options.
    static uint32_t ShareMode(const SFileOptions& options);
    static uint32_t FlagsAndAttributes(const SFileOptions& options);

    // Opens path; throws for contradicting options (normal together with
    // archive or temporary) before touching the file system, and when
    // CreateFileW fails.
    static HANDLE GetFileHandle(tlib::TString path, uint32_t access, uint32_t creation,
                                const SFileOptions& options);

    // Creates or truncates path for writing; the caller owns the sink and
    // closes it.
    static IFileSink* CreateFileSink(tlib::TString path, const SFileOptions& options);
};

} // namespace Codex
