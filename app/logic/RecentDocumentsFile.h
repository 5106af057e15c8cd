// The bytes of RecentDocuments.dat (RecentDocumentsAdmin.dat for the
// administrator build), little-endian, no header:
//   u32 count (0 to 9), then count entries, most recent first, each a u32 n
//   (1 to 32767) followed by n UTF-16 units of the path, no terminator.
// The file-name part is not stored; it is recomputed when reading.
//
// A path is stored only when it is well-formed UTF-16 without NUL: every
// surrogate in a pair. The rest of the program measures, converts and shows
// the paths it reads from here, and a lone surrogate makes those steps fail;
// so the reader checks each path and a file holding any other counts as
// damaged, like one whose counts do not fit its bytes.
#pragma once

#include "CRecentDocument.h"

#include "base/TArray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int MaxRecentDocuments = 9;
constexpr uint32_t MaxRecentPathLength = 32767;

// Whether path can be stored: 1 to 32767 units, no NUL, no lone surrogate.
bool IsStorableRecentPath(const tlib::TString& path);

// Reads a list. A damaged list (a count above 9, an entry of length 0 or
// above 32767 or running past the end, a path that could not be stored,
// bytes left after the last entry) reads as an empty list and gives false;
// nothing is thrown.
bool ReadRecentDocuments(const uint8_t* data, size_t size,
                         tlib::TArray<CRecentDocument>& documents);

// The bytes of a list. Throws fw::Exception for a list the reader would
// refuse: more than 9 entries, or a path that cannot be stored.
std::vector<uint8_t> WriteRecentDocuments(const tlib::TArray<CRecentDocument>& documents);
