// One menu of a plug-in: the top menu (empty name) or a named submenu. Owns
// its items.
#pragma once

#include "plugin-host/CMenuItem.h"

#include "base/TFastArray.h"
#include "base/TString.h"

class CMenu {
public:
    explicit CMenu(tlib::TString name) : name(name) {}
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    const tlib::TString& GetName() const { return name; }
    int GetItemCount() const { return items._GetCount(); }
    CMenuItem* GetItem(int index) const { return items[index]; }
    // Takes ownership; the item is deleted if it cannot be added.
    void AddItem(CMenuItem* item);

private:
    tlib::TString name;
    tlib::TFastArray<CMenuItem*> items;
};
