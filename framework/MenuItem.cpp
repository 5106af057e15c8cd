/*
 * Keeps a tree of menu items and mirrors each level into a Win32 menu. Every item takes a command
 * identifier from a process-wide map, so FromCommand can turn a WM_COMMAND identifier back into
 * its item. Handle makes a parent's menu on first use, and Rebuild refills it whenever a child
 * changes, arrives or leaves. A first or last child also rebuilds the grandparent, because the
 * item's entry then gains or loses its submenu.
 */
#include "MenuItem.h"

#include "ChangeField.h"
#include "Exception.h"
#include "MainMenu.h"
#include "Strings.h"

#include <algorithm>
#include <unordered_map>

namespace fw {

namespace {

// Menu command identifiers are 16 bits in WM_COMMAND.
std::unordered_map<UINT, TMenuItem*>& Commands() {
    static std::unordered_map<UINT, TMenuItem*> map;
    return map;
}

UINT AllocateCommand(TMenuItem* item) {
    static UINT next = 100;
    auto& map = Commands();
    // The range 100 to 0xFFFF holds 65436 identifiers, and the limit refuses at 65280 in use, so a
    // free one exists and the search below always ends.
    if (map.size() >= 0xFF00)
        throw Exception("TMenuItem - Too many menu items");
    while (map.count(next)) {
        if (++next > 0xFFFF)
            next = 100;
    }
    UINT id = next;
    map[id] = item;
    // Moving past the identifier just handed out means a freed identifier is not reused at once.
    if (++next > 0xFFFF)
        next = 100;
    return id;
}

} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
    command = AllocateCommand(this);
}

TMenuItem::~TMenuItem() {
    // Destroying makes Rebuild return at once, so freeing the children one by one does not refill
    // this dying menu each time.
    SetDestroying();
    Clear();
    if (parent)
        parent->Remove(this);
    Commands().erase(command);
    if (menu) {
        // DestroyMenu also destroys attached submenus, so they are detached first; each child's
        // menu stays its own to destroy.
        ClearMenu();
        DestroyMenu(menu);
    }
}

TMenuItem* TMenuItem::FromCommand(UINT id) {
    auto& map = Commands();
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

HMENU TMenuItem::Handle() {
    if (!menu) {
        // A bar needs CreateMenu and a dropdown CreatePopupMenu; Rebuild then fills the new menu
        // from the items.
        menu = menuBar ? CreateMenu() : CreatePopupMenu();
        if (!menu)
            throw Exception("TMenuItem::Handle() - CreateMenu() failed");
        Rebuild();
    }
    return menu;
}

void TMenuItem::ClearMenu() {
    // RemoveMenu keeps the sub-items' own menus; each item destroys its own.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i)
        RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
}

void TMenuItem::Rebuild() {
    if (!menu || Destroying())
        return;
    ClearMenu();
    // Only visible items take a position, so positions in the Win32 menu can differ from indexes
    // in items.
    UINT position = 0;
    for (TMenuItem* item : items) {
        if (!item->visible)
            continue;
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof(mi);
        std::wstring text;
        if (item->IsLine()) {
            mi.fMask = MIIM_FTYPE | MIIM_ID;
            mi.fType = MFT_SEPARATOR;
        } else {
            std::string label = item->caption;
            if (item->shortCut)
                label += "\t" + ShortCutToText(item->shortCut);
            text = AnsiToWide(label);
            mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
            mi.fType = MFT_STRING | (item->radioItem ? MFT_RADIOCHECK : 0);
            mi.fState = (item->enabled ? MFS_ENABLED : MFS_GRAYED) |
                        (item->checked ? MFS_CHECKED : MFS_UNCHECKED);
            // text lives until the end of the iteration, past InsertMenuItemW, which copies the
            // string.
            mi.dwTypeData = &text[0];
            // A child with sub-items gets its own menu here, made on first use through Handle.
            mi.hSubMenu = item->items.empty() ? nullptr : item->Handle();
        }
        mi.wID = item->command;
        InsertMenuItemW(menu, position++, TRUE, &mi);
    }
    // A menu bar does not repaint itself after its entries change, so the main menu redraws the
    // form's bar.
    if (menuBar && mainMenu)
        mainMenu->Redraw();
}

void TMenuItem::Changed() {
    // An item's look lives in its parent's menu, so the parent rebuilds; a parentless item has
    // nothing to refresh.
    if (parent)
        parent->Rebuild();
}

void TMenuItem::SetCaption(const std::string& value) {
    caption = value;
    Changed();
}

void TMenuItem::SetEnabled(bool value) {
    if (ChangeField(enabled, value))
        Changed();
}

void TMenuItem::SetVisible(bool value) {
    if (ChangeField(visible, value))
        Changed();
}

void TMenuItem::SetChecked(bool value) {
    if (value == checked)
        return;
    checked = value;
    if (checked && radioItem)
        TurnSiblingsOff();
    Changed();
}

void TMenuItem::SetRadioItem(bool value) {
    radioItem = value;
    if (checked && radioItem)
        TurnSiblingsOff();
    Changed();
}

void TMenuItem::SetGroupIndex(unsigned char value) {
    groupIndex = value;
    if (checked && radioItem)
        TurnSiblingsOff();
    Changed();
}

void TMenuItem::SetShortCut(TShortCut value) {
    if (ChangeField(shortCut, value))
        Changed();
}

void TMenuItem::TurnSiblingsOff() {
    if (!parent)
        return;
    // Flags are cleared directly instead of through SetChecked, so only the caller's single
    // rebuild follows.
    for (TMenuItem* sibling : parent->items)
        if (sibling != this && sibling->radioItem && sibling->groupIndex == groupIndex)
            sibling->checked = false;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item == this)
        throw Exception("TMenuItem::Insert() - Invalid menu item");
    // Taking the item out first also covers a move within this item, after which a later index
    // counts one fewer item.
    if (item->parent)
        item->parent->Remove(item);
    // Out-of-range indexes are clamped: -5 inserts first, and 99 into three items appends.
    index = std::max(0, std::min(index, Count()));
    items.insert(items.begin() + index, item);
    item->parent = this;
    if (item->checked && item->radioItem)
        item->TurnSiblingsOff();
    Rebuild();
    // The first child gives this item a submenu, so its parent's entry is rebuilt too; Remove does
    // the same when the last one leaves.
    if (items.size() == 1)
        Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end())
        return;
    items.erase(it);
    item->parent = nullptr;
    Rebuild();
    if (items.empty())
        Changed();
}

void TMenuItem::Delete(int index) {
    Item(index)->Free();
}

void TMenuItem::Clear() {
    // The loop relies on each freed child leaving items through its destructor's call to Remove.
    while (!items.empty())
        items.back()->Free();
}

void TMenuItem::Click() {
    if (autoCheck)
        SetChecked(radioItem ? true : !checked);
    if (OnClick)
        OnClick(this);
}

bool TMenuItem::EnabledWithParents() const {
    for (const TMenuItem* item = this; item; item = item->parent)
        if (!item->enabled)
            return false;
    return true;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut value) {
    // A match in an earlier entry's sub-items wins over a later entry; disabled and hidden items
    // match too.
    for (TMenuItem* item : items) {
        if (item->shortCut == value)
            return item;
        if (TMenuItem* found = item->FindShortCut(value))
            return found;
    }
    return nullptr;
}

} // namespace fw
