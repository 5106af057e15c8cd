/*
 * Maps a numeric invalid-plug-in reason to its fixed display text by indexing a static table whose
 * positions equal the EInvalidReason values.
 */
#include "plugin-host/InvalidReason.h"

const char* GetInvalidReasonText(uint32_t reason) {
    // Order is the contract: entry i is the text of enum value i, so entries 9 to 15 are the menu
    // reader's texts, and a new reason must sit at its own value.
    static const char* const texts[] = {
        "Invalid DLL file.",
        "Does not contain PluginVersion resource.",
        "PluginVersion resource has incorrect format.",
        "Plug-in name resource not found.",
        "Plug-in name cannot be empty.",
        "Plug-in architecture function missing.",
        "Invalid plug-in architecture version.",
        "MenuType resource invalid.",
        "MenuData resource invalid.",
        "Menu has incorrect format.",
        "Invalid menu - Duplicate menu item names.",
        "Invalid menu - Invalid string index.",
        "Invalid menu - Submenu graph contains cycles.",
        "Invalid menu - Submenu item references invalid menu.",
        "Invalid menu - Radio group has more than one checked item.",
        "Invalid menu - Radio group has no selected item.",
        "SaveEvents resource is invalid.",
        "Save handlers for 0.2 plug-ins are deprecated.",
        "A plug-in DLL and directory of the same name exist.",
        "Version resource is invalid.",
        "Plug-in data does not match data for existing version.",
        "Directory plug-in missing DLL file.",
        "Runtime error in plug-in.",
    };
    // The count comes from the array itself, so a value past the end, e.g. 23 with 23 entries,
    // gets the fallback instead of reading beyond the table.
    if (reason < sizeof(texts) / sizeof(texts[0]))
        return texts[reason];
    return "Unknown reason";
}
