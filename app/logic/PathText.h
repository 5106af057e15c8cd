// Small text functions over paths, shared by everything that compares or
// shows paths.
#pragma once

#include "base/TString.h"

// The path in upper case as the system folds file names (CharUpperBuffW):
// the key under which paths are compared, whatever their letter case.
tlib::TString UpperCasePath(const tlib::TString& path);

// The file-name part of a path: everything after the last "\" or ":"
// (the whole path when it has neither).
tlib::TString FileNamePart(const tlib::TString& path);

// The plain spelling of a path written in the system's long or device
// namespace: "\\?\X:\..." and "\\.\X:\..." are the local path "X:\...",
// "\\?\UNC\server\share\..." and "\\.\UNC\server\share\..." the network path
// "\\server\share\...". Every other path is returned as it is. Separators
// are "\" only.
tlib::TString PlainPathForm(const tlib::TString& path);

// A path in the system's long or device namespace that PlainPathForm cannot
// turn into a drive or share path ("\\.\pipe\name", "\\?\Volume{...}\a"):
// such a path names a device or a volume and is used as it was handed over.
bool IsDeviceNamespacePath(const tlib::TString& path);
