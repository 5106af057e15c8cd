// The bytes of RecentDocuments.dat (RecentDocumentsAdmin.dat for the
// administrator build), little-endian, no header:
//   u32 count (0 to 9), then count entries, most recent first, each a u32 n
//   (1 to 32767) followed by n UTF-16 units of the path, no terminator.
// The file-name part is not stored; it is recomputed when reading.
#pragma once

#include "CRecentDocument.h"

#include "base/TArray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int MaxRecentDocuments = 9;
constexpr uint32_t MaxRecentPathLength = 32767;

// Reads a list. A damaged list (a count above 9, an entry of length 0 or
// above 32767 or running past the end, bytes left after the last entry)
// reads as an empty list and gives false; nothing is thrown.
bool ReadRecentDocuments(const uint8_t* data, size_t size,
                         tlib::TArray<CRecentDocument>& documents);

// The bytes of a list. Throws fw::Exception for a list the reader would
// refuse: more than 9 entries, an empty path or one above 32767 units.
std::vector<uint8_t> WriteRecentDocuments(const tlib::TArray<CRecentDocument>& documents);
