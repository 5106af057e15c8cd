// What becomes of a document whose file was changed outside the program.
#pragma once

#include "base/TString.h"
#include "base/TStringMap.h"

#include <cstdint>

enum EFileChangeAction : uint8_t {
    fcaReload = 0, // read the file again
    fcaDetach = 1, // keep the text as an untitled document
    fcaClose = 2,  // close without saving
    fcaIgnore = 3, // keep the text and mark it changed
};

// Document key (the upper-cased path) → action.
using TFileChangeActions = tlib::TStringMap<EFileChangeAction>;
