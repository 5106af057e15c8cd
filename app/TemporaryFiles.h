// Names and creates the temporary files handed to plug-ins:
// <folder><seconds>-<counter>.<extension>, the counter counting the files made
// within one second. The file is created only when the name is free
// (CREATE_NEW): the editor and the administrator build share the folder, so a
// name may be taken already; then the counter goes up and the next name is
// tried, a bounded number of times. An existing file is never truncated.
#pragma once

#include "base/IFileSink.h"
#include "base/TString.h"

#include <cstdint>
#include <functional>

namespace qb {

class CTemporaryFiles {
public:
    // clock gives the calendar time in seconds (tests pass their own).
    explicit CTemporaryFiles(std::function<int64_t()> clock = nullptr);

    // Creates a new file in folder (which ends with a separator); path gets
    // its name. Throws fw::Exception when no file could be created.
    Codex::IFileSink* Create(const tlib::TString& folder, const tlib::TString& extension,
                             tlib::TString& path);

    int32_t Time() const { return time; }

private:
    std::function<int64_t()> clock;
    // Seconds of the last name (32 bits by design), and the files named in it.
    int32_t time = 0;
    uint32_t counter = 0;
};

} // namespace qb
