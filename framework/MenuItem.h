// A menu item: caption ("&" marks the mnemonic, "-" makes a separator),
// enabled, visible, checked, radio items with a group index, automatic check,
// hint, tag, short-cut key and a click event, and sub-items.
//
// An item owns its sub-items: freeing an item frees them, and a freed sub-item
// leaves its parent. Items may also have a component owner (the form); either
// may free them first. Every change rebuilds the parent's Win32 menu, which
// is cheap for the sizes of real menus.
//
// Radio items: checking one unchecks the other radio items with the same
// GroupIndex under the same parent. AutoCheck makes a click toggle the check
// (or, for a radio item, check it) before OnClick runs.
#pragma once

#include "Component.h"
#include "Event.h"
#include "ShortCut.h"
#include "base/WinApi.h"

#include <string>
#include <vector>

namespace fw {

class TMainMenu;

class FW_API TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const std::string& Caption() const { return caption; }
    void SetCaption(const std::string& value);
    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    bool Visible() const { return visible; }
    void SetVisible(bool value);
    bool Checked() const { return checked; }
    void SetChecked(bool value);
    bool RadioItem() const { return radioItem; }
    void SetRadioItem(bool value);
    unsigned char GroupIndex() const { return groupIndex; }
    void SetGroupIndex(unsigned char value);
    bool AutoCheck() const { return autoCheck; }
    void SetAutoCheck(bool value) { autoCheck = value; }
    const std::string& Hint() const { return hint; }
    void SetHint(const std::string& value) { hint = value; }
    TShortCut ShortCut() const { return shortCut; }
    void SetShortCut(TShortCut value);
    bool IsLine() const { return caption == "-"; }

    TMenuItem* Parent() const { return parent; }
    int Count() const { return static_cast<int>(items.size()); }
    TMenuItem* Item(int index) const { return items.at(static_cast<size_t>(index)); }
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes an item out without freeing it.
    void Remove(TMenuItem* item);
    // Frees the item at index, or every sub-item.
    void Delete(int index);
    void Clear();

    // AutoCheck, then OnClick.
    virtual void Click();
    TNotifyEvent OnClick;

    // The item and every parent enabled.
    bool EnabledWithParents() const;
    // The item with this short-cut among the sub-items, depth first.
    TMenuItem* FindShortCut(TShortCut value);
    // The item of a WM_COMMAND menu identifier.
    static TMenuItem* FromCommand(UINT id);

    UINT Command() const { return command; }
    // The popup menu of the sub-items (made on first use).
    HMENU Handle();

private:
    void Changed();
    void Rebuild();
    void ClearMenu();
    void TurnSiblingsOff();

    std::string caption;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    bool radioItem = false;
    unsigned char groupIndex = 0;
    bool autoCheck = false;
    std::string hint;
    TShortCut shortCut = 0;
    TMenuItem* parent = nullptr;
    std::vector<TMenuItem*> items;
    UINT command = 0;
    HMENU menu = nullptr;
    bool menuBar = false;
    TMainMenu* mainMenu = nullptr;

    friend class TMainMenu;
};

} // namespace fw
