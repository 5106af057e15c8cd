/*
 * Reads and writes named option values under one registry key, opening a fresh TRegistry on each
 * call. A read returns its default when the key cannot be opened or the read throws
 * ERegistryException. A write gives up quietly when the key cannot be opened or the write throws
 * ERegistryException. The typed Read methods pair each option with its default. The non-Raw
 * numeric readers replace out-of-range values with a default.
 */
#include "CRegistryOptions.h"

#include "framework/Registry.h"

#include <cstdlib>

namespace {

// Opens the key for reading. Reads never create anything.
bool OpenForRead(fw::TRegistry& registry, const std::string& key) {
    // false: a missing key is not created.
    return registry.OpenKey(key, false);
}

// Opens the key for writing: its first level ("Software") must exist, the
// levels below it are created when missing.
bool OpenForWrite(fw::TRegistry& registry, const std::string& key) {
    // Example: "Software\Quillbox\0.3" opens "Software" without creating it, then opens
    // "Quillbox\0.3" below it, created when missing.
    size_t split = key.find('\\');
    // A key with no backslash is only opened, never created.
    if (split == std::string::npos)
        return registry.OpenKey(key, false);
    if (!registry.OpenKey(key.substr(0, split), false))
        return false;
    return registry.OpenKey(key.substr(split + 1), true);
}

} // namespace

const char* const CRegistryOptions::DefaultKey = "Software\\Quillbox\\0.3";

const char* const CRegistryOptions::PluginRefreshOnStartup = "PluginRefreshOnStartup";
const char* const CRegistryOptions::PluginsDiscoverNew = "PluginsDiscoverNew";
const char* const CRegistryOptions::PluginsEnableNew = "PluginsEnableNew";
const char* const CRegistryOptions::F5Function = "F5Function";
const char* const CRegistryOptions::DotLogEnable = "DotLogEnable";
const char* const CRegistryOptions::RecentDocumentsEnabled = "RecentDocumentsEnabled";
const char* const CRegistryOptions::DefaultCharEncoding = "DefaultCharEncoding";
const char* const CRegistryOptions::DefaultNewline = "DefaultNewline";
const char* const CRegistryOptions::DefaultTrailingNewline = "DefaultTrailingNewline";
const char* const CRegistryOptions::ConvertSpacesCustomAmount = "ConvertSpacesCustomAmount";
const char* const CRegistryOptions::ConvertTabsCustomAmount = "ConvertTabsCustomAmount";

CRegistryOptions::CRegistryOptions(const std::string& key) : key(key) {}

std::string CRegistryOptions::KeyFromEnvironment() {
    // A non-empty QB_REGISTRY_KEY replaces the default key; an empty value counts as unset.
    const char* value = std::getenv("QB_REGISTRY_KEY");
    if (value && *value)
        return value;
    return DefaultKey;
}

std::string CRegistryOptions::RecentValueName(int index) {
    // Example: index 3 gives "Recent3".
    return "Recent" + std::to_string(index);
}

int CRegistryOptions::GetInt(const std::string& name, int defaultValue) const {
    // A key that cannot be opened and a read that throws ERegistryException both give
    // defaultValue.
    fw::TRegistry registry(KEY_READ);
    if (!OpenForRead(registry, key))
        return defaultValue;
    try {
        return registry.ReadInteger(name);
    } catch (const fw::ERegistryException&) {
        return defaultValue;
    }
}

bool CRegistryOptions::GetBool(const std::string& name, bool defaultValue) const {
    fw::TRegistry registry(KEY_READ);
    if (!OpenForRead(registry, key))
        return defaultValue;
    try {
        return registry.ReadBool(name);
    } catch (const fw::ERegistryException&) {
        return defaultValue;
    }
}

std::string CRegistryOptions::GetString(const std::string& name,
                                        const std::string& defaultValue) const {
    fw::TRegistry registry(KEY_READ);
    if (!OpenForRead(registry, key))
        return defaultValue;
    try {
        return registry.ReadString(name);
    } catch (const fw::ERegistryException&) {
        return defaultValue;
    }
}

void CRegistryOptions::SetInt(const std::string& name, int value) const {
    fw::TRegistry registry(KEY_WRITE);
    if (!OpenForWrite(registry, key))
        return;
    try {
        registry.WriteInteger(name, value);
    } catch (const fw::ERegistryException&) {
    }
}

void CRegistryOptions::SetIntDefault(const std::string& name, int value, int defaultValue) const {
    // Storing the default deletes the value, so later reads return the default through the
    // missing-value path. Example: SetIntDefault(name, 4, 4) deletes name.
    if (value == defaultValue)
        DeleteValue(name);
    else
        SetInt(name, value);
}

void CRegistryOptions::SetString(const std::string& name, const std::string& value) const {
    fw::TRegistry registry(KEY_WRITE);
    if (!OpenForWrite(registry, key))
        return;
    try {
        registry.WriteString(name, value);
    } catch (const fw::ERegistryException&) {
    }
}

void CRegistryOptions::DeleteValue(const std::string& name) const {
    // Deleting needs no key that is not there yet.
    fw::TRegistry registry(KEY_WRITE);
    // Opened without creating, so a missing key means there is nothing to delete.
    if (!registry.OpenKey(key, false))
        return;
    registry.DeleteValue(name);
}

bool CRegistryOptions::ReadPluginRefreshOnStartup() const {
    // The plug-in, log and recent flags default to true when unset.
    return GetBool(PluginRefreshOnStartup, true);
}

bool CRegistryOptions::ReadPluginsDiscoverNew() const {
    return GetBool(PluginsDiscoverNew, true);
}

bool CRegistryOptions::ReadPluginsEnableNew() const {
    return GetBool(PluginsEnableNew, true);
}

bool CRegistryOptions::ReadDotLogEnable() const {
    return GetBool(DotLogEnable, true);
}

bool CRegistryOptions::ReadRecentDocumentsEnabled() const {
    return GetBool(RecentDocumentsEnabled, true);
}

bool CRegistryOptions::ReadDefaultTrailingNewline() const {
    // The trailing newline defaults to false, unlike the flags above.
    return GetBool(DefaultTrailingNewline, false);
}

int CRegistryOptions::ReadConvertSpacesCustomAmount() const {
    return GetInt(ConvertSpacesCustomAmount, DefaultCustomAmount);
}

int CRegistryOptions::ReadConvertTabsCustomAmount() const {
    return GetInt(ConvertTabsCustomAmount, DefaultCustomAmount);
}

std::string CRegistryOptions::ReadRecent0() const {
    // Gives an empty string when Recent0 is absent or unreadable.
    return GetString(RecentValueName(0), "");
}

int CRegistryOptions::ReadRawF5Function() const {
    // The Raw readers return the stored number unchecked; the Read versions below range-check it.
    return GetInt(F5Function, DefaultF5Function);
}

int CRegistryOptions::ReadRawDefaultCharEncoding() const {
    return GetInt(DefaultCharEncoding, 0);
}

int CRegistryOptions::ReadRawDefaultNewline() const {
    return GetInt(DefaultNewline, 0);
}

int CRegistryOptions::ReadF5Function() const {
    int value = ReadRawF5Function();
    // Values outside 0..2 fall back to DefaultF5Function; a stored 7, for example, reads as the
    // default.
    return value >= 0 && value <= 2 ? value : DefaultF5Function;
}

int CRegistryOptions::ReadDefaultCharEncoding() const {
    int value = ReadRawDefaultCharEncoding();
    // The encoding accepts 0..3; anything else reads as 0.
    return value >= 0 && value <= 3 ? value : 0;
}

int CRegistryOptions::ReadDefaultNewline() const {
    int value = ReadRawDefaultNewline();
    // The newline accepts 0..2; anything else reads as 0.
    return value >= 0 && value <= 2 ? value : 0;
}
