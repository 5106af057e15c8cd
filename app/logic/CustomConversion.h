// Edit > Convert ... > Custom...: ask for the number of spaces per tab,
// starting from the last one used, convert with it, then remember it.
#pragma once

#include "CRegistryOptions.h"
#include "IndentConversion.h"

enum class EIndentMode {
    LeadingSpaces = 0, // spaces to tabs: 1 to 64 spaces per tab
    Tabs = 1,          // tabs to spaces: 0 to 64
};

// The smallest number the mode accepts.
int MinimumSpacesPerTab(EIndentMode mode);
// amount kept within the mode's range.
int ClampSpacesPerTab(int amount, EIndentMode mode);

// The dialog that asks for the number (TConvertSpacesTabsForm).
class ISpacesPerTabDialog {
public:
    virtual ~ISpacesPerTabDialog() = default;
    // Shows the dialog with amount (already within range); on OK gives the
    // number chosen, within range, and true; on Cancel false.
    virtual bool Ask(EIndentMode mode, int& amount) = 0;
};

// The whole command: Cancel converts and stores nothing; OK converts, then
// stores the number (even when it did not change).
void ConvertWithCustomAmount(IIndentEditor& editor, const CRegistryOptions& options,
                             EIndentMode mode, ISpacesPerTabDialog& dialog);
