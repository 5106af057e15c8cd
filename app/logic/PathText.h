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
