// The items of a plug-in's menu. The kind field tells an item's class; the
// classes add only their own fields and have no virtual functions, so an
// item is deleted through its own type (see DeleteMenuItem).
#pragma once

#include "base/TString.h"

#include <cstdint>
#include <string>

enum EMenuItemKind : uint32_t {
    MENU_ITEM_COMMAND = 0,
    MENU_ITEM_SUBMENU = 1,
    MENU_ITEM_SEPARATOR = 2,
    MENU_ITEM_CHECK = 3,
    MENU_ITEM_RADIO = 4,
};

class CMenuItem {
public:
    // The item's identifier, unique within the plug-in's whole menu; the
    // plug-in receives it on clicks. Empty for separators.
    tlib::TString name;
    // 8-bit text (code page 1252), may hold '&' accelerator marks.
    std::string caption;
    uint32_t kind;

protected:
    CMenuItem(uint32_t kind, tlib::TString name, std::string caption)
        : name(name), caption(std::move(caption)), kind(kind) {}
};

class CCommandMenuItem : public CMenuItem {
public:
    CCommandMenuItem(tlib::TString name, std::string caption)
        : CMenuItem(MENU_ITEM_COMMAND, name, std::move(caption)) {}
};

class CSubMenuItem : public CMenuItem {
public:
    CSubMenuItem(tlib::TString name, std::string caption, tlib::TString subMenu)
        : CMenuItem(MENU_ITEM_SUBMENU, name, std::move(caption)), subMenu(subMenu) {}
    tlib::TString subMenu;
};

class CSeparatorMenuItem : public CMenuItem {
public:
    CSeparatorMenuItem() : CMenuItem(MENU_ITEM_SEPARATOR, tlib::TString(), std::string()) {}
};

class CCheckMenuItem : public CMenuItem {
public:
    CCheckMenuItem(tlib::TString name, std::string caption, bool checked)
        : CMenuItem(MENU_ITEM_CHECK, name, std::move(caption)), checked(checked) {}
    bool checked;
};

class CRadioMenuItem : public CMenuItem {
public:
    CRadioMenuItem(tlib::TString name, std::string caption, bool checked, uint32_t group)
        : CMenuItem(MENU_ITEM_RADIO, name, std::move(caption)), checked(checked), group(group) {}
    bool checked;
    // Index of the item's radio group within its menu; derived by the reader.
    uint32_t group;
};

// Deletes an item through the class its kind names.
void DeleteMenuItem(CMenuItem* item);
