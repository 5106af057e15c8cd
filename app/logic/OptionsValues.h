// The Options dialog's values without its window: loading them from the
// registry, checking them and writing them back, in the dialog's order.
#pragma once

#include "CRegistryOptions.h"

#include <optional>
#include <string>

struct SOptionsValues {
    // Main page.
    bool recentDocumentsEnabled = true;
    bool clearButtonEnabled = false;
    bool discoverNew = true;
    bool enableNew = false;       // unchecked as designed when discovery is off
    bool enableNewEnabled = true; // follows discoverNew
    int f5Index = 2;              // -1: no selection
    bool dotLogEnabled = true;
    // Format page.
    int charsetIndex = 0; // -1: no selection
    int newlineIndex = 0; // -1: no selection
    bool trailingNewline = false;
};

// A drop-down list left without a selection.
struct SMissingChoice {
    int page; // 0 Main, 1 Format
    const char* pageName;
    const char* label; // the list's label without its colon
    // `Please choose a value for "<label>" on the <page> page.`
    std::string Message() const;
};

// What writing needs besides the registry.
class IOptionsSite {
public:
    virtual ~IOptionsSite() = default;
    // "Remember recent documents" was turned off: the list empties at once.
    virtual void ClearRecentDocuments() = 0;
};

// Reads every value in the dialog's order. A stored list value outside the
// list's items gives no selection (-1).
SOptionsValues LoadOptionsValues(const CRegistryOptions& options);

// The Clear button is enabled while Remember is checked and the registry
// still holds a recent path.
bool ClearButtonEnabled(bool rememberChecked, const CRegistryOptions& options);

// The first list without a selection, in page order, or nothing.
std::optional<SMissingChoice> FindMissingChoice(const SOptionsValues& values);

// Checks first, then writes every value in the dialog's order, each whether
// it changed or not. With a list left without a selection nothing is written
// and the missing choice is returned. When clearing the recent list fails,
// the values after it are still written and the failure is rethrown last.
std::optional<SMissingChoice> WriteOptionsValues(const SOptionsValues& values,
                                                 const CRegistryOptions& options,
                                                 IOptionsSite& site);
