/*
 * Frees menu items through the class their kind names, since items have no virtual destructor, and
 * gives CMenu ownership of each item it adds.
 */
#include "plugin-host/CMenu.h"

void DeleteMenuItem(CMenuItem* item) {
    switch (item->kind) {
    case MENU_ITEM_COMMAND:
        delete static_cast<CCommandMenuItem*>(item);
        break;
    case MENU_ITEM_SUBMENU:
        delete static_cast<CSubMenuItem*>(item);
        break;
    case MENU_ITEM_SEPARATOR:
        delete static_cast<CSeparatorMenuItem*>(item);
        break;
    case MENU_ITEM_CHECK:
        delete static_cast<CCheckMenuItem*>(item);
        break;
    case MENU_ITEM_RADIO:
        delete static_cast<CRadioMenuItem*>(item);
        break;
    }
}

CMenu::~CMenu() {
    for (int i = 0; i < items._GetCount(); i++)
        DeleteMenuItem(items[i]);
}

void CMenu::AddItem(CMenuItem* item) {
    try {
        items.Add(item);
    } catch (...) {
        // The item was already handed over, so it is freed here before the exception goes on.
        DeleteMenuItem(item);
        throw;
    }
}
