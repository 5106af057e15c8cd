/*
 * Moves the options dialog's values between the registry and the form. Loading reads the raw
 * stored numbers and turns any value without a list item into -1. Writing refuses while a list has
 * no item, then stores every value, clearing the recent list when it is switched off.
 */
#include "OptionsValues.h"

#include <exception>

namespace {

// For example, a stored F5Function of 5 with 3 items gives -1, so no item is selected and saving
// asks for a choice.
int ListIndex(int stored, int items) {
    return stored >= 0 && stored < items ? stored : -1;
}

} // namespace

std::string SMissingChoice::Message() const {
    return std::string("Please choose a value for \"") + label + "\" on the " + pageName + " page.";
}

bool ClearButtonEnabled(bool rememberChecked, const CRegistryOptions& options) {
    // Clear is enabled only while remembering is checked and the first recent path stored is not
    // empty.
    return rememberChecked && !options.ReadRecent0().empty();
}

SOptionsValues LoadOptionsValues(const CRegistryOptions& options) {
    SOptionsValues v;
    v.discoverNew = options.ReadPluginsDiscoverNew();
    v.enableNewEnabled = v.discoverNew;
    // Enable-new is read only while discovery is on; otherwise it shows unchecked and disabled.
    v.enableNew = v.discoverNew ? options.ReadPluginsEnableNew() : false;
    v.f5Index = ListIndex(options.ReadRawF5Function(), 3);
    v.dotLogEnabled = options.ReadDotLogEnable();
    v.recentDocumentsEnabled = options.ReadRecentDocumentsEnabled();
    v.clearButtonEnabled = ClearButtonEnabled(v.recentDocumentsEnabled, options);
    v.charsetIndex = ListIndex(options.ReadRawDefaultCharEncoding(), 4);
    v.newlineIndex = ListIndex(options.ReadRawDefaultNewline(), 3);
    v.trailingNewline = options.ReadDefaultTrailingNewline();
    return v;
}

std::optional<SMissingChoice> FindMissingChoice(const SOptionsValues& values) {
    // Checked in page order, so the first empty list is the one reported, with its page number.
    if (values.f5Index < 0)
        return SMissingChoice{0, "Main", "F5 shortcut key"};
    if (values.charsetIndex < 0)
        return SMissingChoice{1, "Format", "Character encoding"};
    if (values.newlineIndex < 0)
        return SMissingChoice{1, "Format", "Newline format"};
    return std::nullopt;
}

std::optional<SMissingChoice> WriteOptionsValues(const SOptionsValues& values,
                                                 const CRegistryOptions& options,
                                                 IOptionsSite& site) {
    if (std::optional<SMissingChoice> missing = FindMissingChoice(values))
        return missing;
    options.SetBool(CRegistryOptions::PluginsDiscoverNew, values.discoverNew);
    if (values.discoverNew)
        options.SetBool(CRegistryOptions::PluginsEnableNew, values.enableNew);
    else
        options.SetIntDefault(CRegistryOptions::PluginsEnableNew, 0, 0);
    options.SetInt(CRegistryOptions::F5Function, values.f5Index);
    options.SetBool(CRegistryOptions::DotLogEnable, values.dotLogEnabled);
    options.SetBool(CRegistryOptions::RecentDocumentsEnabled, values.recentDocumentsEnabled);
    // A clearing failure is held until the remaining values are written, then rethrown, so the
    // other settings are still stored.
    std::exception_ptr clearFailure;
    if (!values.recentDocumentsEnabled) {
        try {
            site.ClearRecentDocuments();
        } catch (...) {
            clearFailure = std::current_exception();
        }
    }
    options.SetInt(CRegistryOptions::DefaultCharEncoding, values.charsetIndex);
    options.SetInt(CRegistryOptions::DefaultNewline, values.newlineIndex);
    options.SetBool(CRegistryOptions::DefaultTrailingNewline, values.trailingNewline);
    if (clearFailure)
        std::rethrow_exception(clearFailure);
    return std::nullopt;
}
