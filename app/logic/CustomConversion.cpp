/*
 * Runs the Custom... conversion: the stored amount for the mode is clamped, offered in the dialog,
 * used on OK and only then written back, so a conversion that throws stores nothing.
 */
#include "CustomConversion.h"

int MinimumSpacesPerTab(EIndentMode mode) {
    return mode == EIndentMode::LeadingSpaces ? 1 : 0;
}

int ClampSpacesPerTab(int amount, EIndentMode mode) {
    int minimum = MinimumSpacesPerTab(mode);
    // For example, a stored 0 becomes 1 for LeadingSpaces but stays 0 for Tabs, and 70 becomes 64
    // in both modes.
    return amount < minimum ? minimum : amount > MaxSpacesPerTab ? MaxSpacesPerTab : amount;
}

void ConvertWithCustomAmount(IIndentEditor& editor, const CRegistryOptions& options,
                             EIndentMode mode, ISpacesPerTabDialog& dialog) {
    bool spaces = mode == EIndentMode::LeadingSpaces;
    // Clamping first keeps a bad stored value from making the conversion throw.
    int amount = ClampSpacesPerTab(spaces ? options.ReadConvertSpacesCustomAmount()
                                          : options.ReadConvertTabsCustomAmount(),
                                   mode);
    if (!dialog.Ask(mode, amount))
        return;
    if (spaces)
        ConvertLeadingSpaces(editor, amount);
    else
        ConvertTabsToSpaces(editor, amount);
    options.SetInt(spaces ? CRegistryOptions::ConvertSpacesCustomAmount
                          : CRegistryOptions::ConvertTabsCustomAmount,
                   amount);
}
