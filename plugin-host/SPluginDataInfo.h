// The description of one version of a plug-in as the loader reads it from a
// library and as Plugin.dat stores it.
#pragma once

#include "plugin-host/CPluginMenu.h"
#include "plugin-host/CShortcutKey.h"

#include "base/TString.h"
#include "base/TStringMap.h"

#include <cstdint>
#include <memory>
#include <string>

struct SPluginDataInfo {
    tlib::TString name;
    uint32_t useCount = 0;
    bool folderForm = false;
    uint32_t versionMajor = 0, versionMinor = 0;
    uint32_t archMajor = 0, archMinor = 0;
    std::string displayName; // code page 1252
    std::string description; // code page 1252
    std::unique_ptr<CPluginMenu> menu;
    bool saveEvents = false;
    tlib::TStringMap<CShortcutKey> shortcutKeys;
};
