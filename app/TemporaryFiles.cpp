/*
 * Hands out new temporary files named <folder><seconds>-<counter>.<extension> and created with
 * CREATE_NEW. Each Create moves the counter kept in the object along for the current second. While
 * a name is taken, it retries with the next counter.
 */
#include "app/TemporaryFiles.h"

#include "base/CFileSink.h"
#include "base/CFileSystem.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <ctime>

namespace qb {

namespace {
constexpr int MaxAttempts = 100;
}

CTemporaryFiles::CTemporaryFiles(std::function<int64_t()> clockFunction)
    : clock(std::move(clockFunction)) {
    // A null clock falls back to std::time, the calendar seconds.
    if (!clock)
        clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

Codex::IFileSink* CTemporaryFiles::Create(const tlib::TString& folder,
                                          const tlib::TString& extension, tlib::TString& path) {
    // The seconds are kept in 32 bits on purpose: they only make names.
    const int32_t now = static_cast<int32_t>(clock());
    // A call in the same second as the last name takes the next counter: two calls in second 1000
    // give 1000-0 and 1000-1. A new second restarts at 0.
    if (now == time) {
        ++counter;
    } else {
        time = now;
        counter = 0;
    }
    Codex::SFileOptions options = Codex::CFileSystem::GetDefaultOptions(true);
    options.attributeTemporary = true;
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        tlib::TString name = folder + tlib::TString::Format(L"%d-%u.", time, counter) + extension;
        HANDLE handle = CreateFileW(name.GetData(), GENERIC_WRITE,
                                    Codex::CFileSystem::ShareMode(options), nullptr, CREATE_NEW,
                                    Codex::CFileSystem::FlagsAndAttributes(options), nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            path = name;
            return new Codex::CFileSink(handle);
        }
        // Any error other than a taken name ends the retries and throws.
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
        ++counter;
    }
    throw fw::Exception("CQBApp::CreateTemporaryFile() - Failed to create file");
}

} // namespace qb
