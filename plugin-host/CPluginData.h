// One stored version of a plug-in: its description (from the library or
// Plugin.dat), its use count over the computers that share Plugin.dat, and
// the user's shortcut keys for its menu items. Owns its menu.
#pragma once

#include "plugin-host/SPluginDataInfo.h"

class CPluginData {
public:
    // Takes the record's menu.
    explicit CPluginData(SPluginDataInfo& info);
    ~CPluginData();
    CPluginData(const CPluginData&) = delete;
    CPluginData& operator=(const CPluginData&) = delete;

    // The description differs from a library's record: folder form,
    // architecture, names, description, save events or the menu's
    // structure. Keys and captions are not compared.
    bool DataDiffers(const SPluginDataInfo& info) const;
    bool IsNewerThan(uint32_t major, uint32_t minor) const {
        return versionMajor > major || (versionMajor == major && versionMinor > minor);
    }
    bool HasVersion(uint32_t major, uint32_t minor) const {
        return versionMajor == major && versionMinor == minor;
    }

    // A copy the caller may change freely.
    tlib::TStringMap<CShortcutKey> GetShortcutKeyMap() const;
    // Stores a private copy; true when the keys differ from the stored ones.
    bool SetShortcutKeyMap(const tlib::TStringMap<CShortcutKey>& keys);

    tlib::TString name;
    uint32_t useCount;
    bool folderForm;
    uint32_t versionMajor, versionMinor;
    bool deprecated;
    uint32_t deprecationCode;
    uint32_t archMajor, archMinor;
    std::string displayName;
    std::string description;
    CPluginMenu* menu;
    bool saveEvents;

private:
    tlib::TStringMap<CShortcutKey> shortcutKeys;
};

// Two menus have the same structure: menu names, item counts, kinds, item
// names and, through submenu items, the submenus they lead to. Captions and
// checked states are not compared. An unknown submenu counts as empty.
bool MenusDiffer(const CPluginMenu* a, const CPluginMenu* b);

// Copies a key map through Set, so the copy shares nothing with the source.
tlib::TStringMap<CShortcutKey> CopyShortcutKeys(const tlib::TStringMap<CShortcutKey>& keys);
// Key maps hold the same names with the same keys; never raises.
bool ShortcutKeysEqual(const tlib::TStringMap<CShortcutKey>& a,
                       const tlib::TStringMap<CShortcutKey>& b);
