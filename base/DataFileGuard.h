// The one guard around reading the program's own data files at start-up
// (the recent-documents list, Plugin.dat and PluginList.dat).
//
// Those files are input like any other: a damaged one must cost what it
// held, never the start of the program. Each reader checks what it reads
// and reports damage by its result; this guard turns whatever the reading
// raises on top of that (an error of the base library or of the framework,
// a failed allocation) into the same answer, "damaged", so no exception
// leaves a data file's reader.
#pragma once

namespace tlib {

// Runs read (a callable returning bool: true when what it read was whole).
// Returns its result, or false when it raised anything.
template <typename TRead> bool ReadDataFileGuarded(TRead&& read) noexcept {
    try {
        return read();
    } catch (...) {
        return false;
    }
}

} // namespace tlib
