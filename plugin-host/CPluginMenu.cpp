/*
 * Keeps a plug-in's menus in an owned array, with menu 0 as the top menu and a name-to-index map
 * for the others, and writes them back out in block form. Name lookups go through the map, while
 * item lookups scan every menu in order.
 */
#include "plugin-host/CPluginMenu.h"

#include "plugin-host/ByteWriter.h"

#include "framework/Exception.h"

CPluginMenu::CPluginMenu(const tlib::TFastArray<CMenu*>& menus) : topMenu(nullptr), menus(menus) {
    // An empty list is refused, since there would be no top menu.
    if (menus._GetCount() == 0)
        throw fw::Exception("CPluginMenu::CPluginMenu() - No menus");
    topMenu = menus[0];
    // Starts at 1: the top menu gets no map entry, so GetMenu and FindMenu never return it by
    // name.
    for (int i = 1; i < menus._GetCount(); i++)
        menuIndex.Set(menus[i]->GetName(), i);
}

CPluginMenu::~CPluginMenu() {
    for (int i = 0; i < menus._GetCount(); i++)
        delete menus[i];
}

CMenu* CPluginMenu::GetMenu(tlib::TString name) const {
    return menus[menuIndex[name]];
}

CMenu* CPluginMenu::FindMenu(tlib::TString name) const {
    if (!menuIndex.HasKey(name))
        return nullptr;
    return menus[menuIndex[name]];
}

// Scans menus in array order and items in menu order, so when two items share a name the first one
// found wins. Separators are skipped because they have no name.
CMenuItem* CPluginMenu::GetMenuItem(tlib::TString itemName) const {
    for (int m = 0; m < menus._GetCount(); m++) {
        CMenu* menu = menus[m];
        for (int i = 0; i < menu->GetItemCount(); i++) {
            CMenuItem* item = menu->GetItem(i);
            if (item->kind != MENU_ITEM_SEPARATOR && item->name == itemName)
                return item;
        }
    }
    throw fw::Exception("CPluginMenu::GetMenuItem() - Invalid menu item name");
}

// Layout: the menu count, then for each menu its name (left out for menu 0), its item count and
// its items. Each item writes its kind. Every item except a separator adds its name, caption
// length and caption bytes, then the submenu name for a submenu, or a 16-bit checked flag of 0 or
// 1 for a check or radio item.
std::vector<uint8_t> CPluginMenu::Serialise() const {
    CByteWriter out;
    out.U32(static_cast<uint32_t>(menus._GetCount()));
    for (int m = 0; m < menus._GetCount(); m++) {
        CMenu* menu = menus[m];
        if (m > 0)
            out.String(menu->GetName());
        out.U32(static_cast<uint32_t>(menu->GetItemCount()));
        for (int i = 0; i < menu->GetItemCount(); i++) {
            CMenuItem* item = menu->GetItem(i);
            out.U32(item->kind);
            if (item->kind == MENU_ITEM_SEPARATOR)
                continue;
            out.String(item->name);
            out.U32(static_cast<uint32_t>(item->caption.size()));
            out.Bytes(item->caption.data(), item->caption.size());
            if (item->kind == MENU_ITEM_SUBMENU)
                out.String(static_cast<CSubMenuItem*>(item)->subMenu);
            else if (item->kind == MENU_ITEM_CHECK)
                out.U16(static_cast<CCheckMenuItem*>(item)->checked ? 1 : 0);
            else if (item->kind == MENU_ITEM_RADIO)
                out.U16(static_cast<CRadioMenuItem*>(item)->checked ? 1 : 0);
        }
    }
    return out.Take();
}
