// What a path names, as opening and saving must know before they read or
// write it: only a file on a disk is a document's file. Folders, pipes (a
// named pipe "\\.\pipe\...", a FIFO reached through a drive) and devices
// ("NUL" or "COM1" in any folder, other "\\.\" names, a character device
// such as Wine's Z:\dev\null) are refused with a text that names the path.
//
// Examining a path reads and writes nothing. Device and pipe names are told
// by the full path alone, so no pipe is connected to and no device opened.
// Only a path whose attributes cannot be read for another reason than its
// absence (under Wine: a FIFO or a device node) is opened, for no access at
// all, to ask the system for its type; that open returns at once, also for a
// FIFO that has no writer.
#pragma once

#include "base/TString.h"

#include <cstdint>
#include <string>

enum class EPathKind : uint8_t { File, Missing, Folder, Pipe, Device };

// The kind a full path's spelling shows: Pipe for "\\.\pipe\..." (also
// "\\?\pipe\..."), Device for any other name in the device namespace
// ("\\.\NUL", "\\.\COM1"), File for every other path (a drive, UNC or
// volume path, also in its "\\?\" or "\\.\" form).
EPathKind PathKindOfName(const wchar_t* fullPath);

// The kind of what path names now.
EPathKind PathKindOf(const tlib::TString& path);

// The kind of an open handle (a HANDLE) by its type: File on a disk, Pipe,
// otherwise Device.
EPathKind HandleKindOf(void* handle);

inline bool IsNotAFile(EPathKind kind) {
    return kind == EPathKind::Folder || kind == EPathKind::Pipe || kind == EPathKind::Device;
}

// The refusal without a final full stop, in the 8-bit code page:
// "\"<path>\" is a folder, not a file" (a pipe, a device).
std::string NotAFileText(const tlib::TString& path, EPathKind kind);
