/*
 * A drop-down list control whose items vector is the stored copy of the list. Once the window
 * exists, every change is also sent to it, and the selection is read back from the window.
 */
#include "ComboBox.h"

#include "Screen.h"
#include "Strings.h"

namespace fw {

TComboBox::TComboBox(TComponent* owner) : TControl(owner) {
    width = ScaleX(145);
    height = ScaleY(21);
    SetColor(clWindow);
    SetTabStop(true);
}

void TComboBox::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"COMBOBOX";
    params.SystemClass = true;
    params.Style |= CBS_DROPDOWNLIST | WS_VSCROLL;
}

// With the default of 8 rows the extra height is 9 × ScaleY(16): the rows plus one.
int TComboBox::ExtraWindowHeight() const {
    // The window's height includes the dropped list.
    return (dropDownCount + 1) * ScaleY(16);
}

// Items added before the window existed are loaded here, and then the stored selection is applied.
void TComboBox::InitializeWnd() {
    HWND window = Handle();
    for (const std::string& item : items)
        SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AnsiToWide(item).c_str()));
    SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(itemIndex), 0);
}

int TComboBox::Add(const std::string& item) {
    items.push_back(item);
    if (HandleAllocated())
        SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AnsiToWide(item).c_str()));
    return Count() - 1;
}

void TComboBox::Clear() {
    items.clear();
    itemIndex = -1;
    if (HandleAllocated())
        SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
}

int TComboBox::ItemIndex() const {
    if (HandleAllocated()) {
        // With a window, its selection is authoritative, since the user may have changed it;
        // CB_ERR means none.
        LRESULT selected = SendMessageW(const_cast<TComboBox*>(this)->Handle(), CB_GETCURSEL, 0, 0);
        return selected == CB_ERR ? -1 : static_cast<int>(selected);
    }
    return itemIndex;
}

void TComboBox::SetItemIndex(int value) {
    // Out-of-range values clear the selection: with 3 items, 5 becomes -1.
    if (value < -1 || value >= Count())
        value = -1;
    itemIndex = value;
    if (HandleAllocated())
        SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TComboBox::CommandNotify(WORD code) {
    if (code == CBN_SELCHANGE && OnChange)
        OnChange(this);
}

} // namespace fw
