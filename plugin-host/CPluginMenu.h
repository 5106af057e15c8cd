// A plug-in's whole menu: the top menu (menu 0) and its named submenus,
// with a map from each submenu's name to its index. Owns the menus.
//
// Menus read from a library or from Plugin.dat are validated by CMenuLoader;
// walkers still use FindMenu, which treats an unknown submenu name as an
// empty submenu, so no stored data can make a walk raise.
#pragma once

#include "plugin-host/CMenu.h"

#include "base/TFastArray.h"
#include "base/TStringMap.h"

#include <cstdint>
#include <vector>

class CPluginMenu {
public:
    // Takes ownership of the menus (at least one); menu 0 is the top menu.
    explicit CPluginMenu(const tlib::TFastArray<CMenu*>& menus);
    ~CPluginMenu();
    CPluginMenu(const CPluginMenu&) = delete;
    CPluginMenu& operator=(const CPluginMenu&) = delete;

    CMenu* GetTopMenu() const { return topMenu; }
    int GetMenuCount() const { return menus._GetCount(); }
    CMenu* GetMenuAt(int index) const { return menus[index]; }
    // Raises the map's "Key does not exist" for a name that is no submenu.
    CMenu* GetMenu(tlib::TString name) const;
    // Null for a name that is no submenu.
    CMenu* FindMenu(tlib::TString name) const;
    // Raises "CPluginMenu::GetMenuItem() - Invalid menu item name".
    CMenuItem* GetMenuItem(tlib::TString itemName) const;
    // The block form, as Plugin.dat stores it.
    std::vector<uint8_t> Serialise() const;

private:
    CMenu* topMenu;
    tlib::TFastArray<CMenu*> menus;
    tlib::TStringMap<int> menuIndex;
};
