// Why a library is not a usable plug-in. The texts are shown in the plug-in
// information dialog.
#pragma once

#include <cstdint>

enum EInvalidReason : uint32_t {
    REASON_INVALID_DLL = 0,
    REASON_NO_PLUGIN_VERSION = 1,
    REASON_PLUGIN_VERSION_FORMAT = 2,
    REASON_NO_NAME = 3,
    REASON_EMPTY_NAME = 4,
    REASON_FUNCTION_MISSING = 5,
    REASON_ARCHITECTURE = 6,
    REASON_MENU_TYPE = 7,
    REASON_MENU_DATA = 8,
    REASON_MENU_FORMAT = 9, // 9 + the menu reader's code, up to 15
    REASON_SAVE_EVENTS = 16,
    REASON_DEPRECATED = 17, // a warning, never an invalid reason
    REASON_PATH_CONFLICT = 18,
    REASON_VERSION_INFO = 19,
    REASON_DATA_MISMATCH = 20,
    REASON_FILE_MISSING = 21,
    REASON_RUNTIME_ERROR = 22,
};

// The fixed text of a reason; "Unknown reason" for any other value.
const char* GetInvalidReasonText(uint32_t reason);
