// The program's settings: values under one key of the current user's
// registry hive. Every call opens the key afresh and closes it again, so no
// handle stays open between calls (the editor and the administrator build
// share the key). Reads never create a key and fall back to the caller's
// default whenever the key or the value is missing or has another type;
// writes create the key when needed and lose registry failures silently.
//
// The readers below the generic functions name each value with its default
// and, where the callers need one, its range.
#pragma once

#include <string>

class CRegistryOptions {
public:
    static const char* const DefaultKey; // "Software\Quillbox\0.3"

    // key is relative to HKEY_CURRENT_USER; tests pass a throw-away key.
    explicit CRegistryOptions(const std::string& key = DefaultKey);

    // The key named by the environment variable QB_REGISTRY_KEY when it is
    // set and not empty (each whole-program test run takes its own key),
    // otherwise the default key.
    static std::string KeyFromEnvironment();

    const std::string& Key() const { return key; }

    int GetInt(const std::string& name, int defaultValue) const;
    bool GetBool(const std::string& name, bool defaultValue) const;
    std::string GetString(const std::string& name, const std::string& defaultValue) const;

    void SetInt(const std::string& name, int value) const;
    void SetBool(const std::string& name, bool value) const { SetInt(name, value ? 1 : 0); }
    // Deletes the value when it equals the default, so that a later read
    // gives the reader's default again; otherwise writes it.
    void SetIntDefault(const std::string& name, int value, int defaultValue) const;
    void SetString(const std::string& name, const std::string& value) const;
    void DeleteValue(const std::string& name) const;

    // Value names.
    static const char* const PluginRefreshOnStartup;
    static const char* const PluginsDiscoverNew;
    static const char* const PluginsEnableNew;
    static const char* const F5Function;
    static const char* const DotLogEnable;
    static const char* const RecentDocumentsEnabled;
    static const char* const DefaultCharEncoding;
    static const char* const DefaultNewline;
    static const char* const DefaultTrailingNewline;
    static const char* const ConvertSpacesCustomAmount;
    static const char* const ConvertTabsCustomAmount;
    // "Recent" followed by the decimal index: the registry copy of the
    // recent list's paths.
    static std::string RecentValueName(int index);

    // Typed readers with the program's defaults.
    bool ReadPluginRefreshOnStartup() const;
    bool ReadPluginsDiscoverNew() const;
    bool ReadPluginsEnableNew() const;
    bool ReadDotLogEnable() const;
    bool ReadRecentDocumentsEnabled() const;
    bool ReadDefaultTrailingNewline() const;
    int ReadConvertSpacesCustomAmount() const;
    int ReadConvertTabsCustomAmount() const;
    std::string ReadRecent0() const;

    // The stored value as it is (the options dialog shows what is stored)...
    int ReadRawF5Function() const;
    int ReadRawDefaultCharEncoding() const;
    int ReadRawDefaultNewline() const;
    // ...and as the windows and the loader use it: F5Function outside 0..2
    // counts as 2 (Time/Date), DefaultCharEncoding outside 0..3 as 0 (ANSI),
    // DefaultNewline outside 0..2 as 0 (Unix).
    int ReadF5Function() const;
    int ReadDefaultCharEncoding() const;
    int ReadDefaultNewline() const;

    static constexpr int DefaultF5Function = 2;
    static constexpr int DefaultCustomAmount = 6;

private:
    std::string key;
};
