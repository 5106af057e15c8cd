// The one reader of plug-in menu data, in two forms that share a grammar:
// the module form (a library's MenuData resource: NUL-terminated 8-bit
// names, captions as string-table identifiers of the library) and the block
// form (Plugin.dat: counted UTF-16 names, counted 8-bit captions).
//
// The data may be hostile: every read is bounded, duplicate and pending
// checks use hash sets (linear in the data), and a menu's expanded size
// (each submenu counted every time an item names it) is capped, so that no
// walker of an accepted menu can be made to run long. Only CMenuException
// leaves Load.
#pragma once

#include "plugin-host/CMenuException.h"
#include "plugin-host/CPluginMenu.h"

#include <windows.h>

#include <cstdint>
#include <string>

class CMenuLoader {
public:
    // Module form; captions resolve through the module's string table.
    CMenuLoader(HMODULE module, const uint8_t* data, size_t size);
    // Block form.
    CMenuLoader(const uint8_t* data, size_t size);

    // A new menu owned by the caller, or a CMenuException.
    CPluginMenu* Load();

    // The largest expanded size a menu may have.
    static const uint32_t MaxExpandedItems = 4096;

private:
    HMODULE module;
    bool moduleForm;
    const uint8_t* data;
    size_t size;
};

// Loads string `id` of a library's string table as 8-bit text (code page
// 1252). False when the string is missing or empty.
bool LoadModuleString(HMODULE module, uint32_t id, std::string& text);
