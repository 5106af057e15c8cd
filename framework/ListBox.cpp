/*
 * Keeps the items in its own vector and mirrors each change into the system LISTBOX when that
 * window exists; InitializeWnd replays them all when the window is made. The selection lives in
 * itemIndex only while there is no window. Once there is one, ItemIndex asks the window, and
 * Insert and Delete let the window shift its own selection. Notifications come back through
 * CommandNotify, and Dispatch makes the box claim the Enter key.
 */
#include "ListBox.h"

#include "Exception.h"
#include "Screen.h"
#include "Strings.h"

namespace fw {

TListBox::TListBox(TComponent* owner) : TControl(owner) {
    width = ScaleX(121);
    height = ScaleY(97);
    SetColor(clWindow);
    SetTabStop(true);
}

void TListBox::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"LISTBOX";
    params.SystemClass = true;
    params.Style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::InitializeWnd() {
    HWND window = Handle();
    for (const std::string& item : items)
        SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AnsiToWide(item).c_str()));
    // An itemIndex of -1 is sent as all ones, which leaves no row selected.
    SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(itemIndex), 0);
}

int TListBox::Add(const std::string& item) {
    Insert(Count(), item);
    // Insert at Count() appends, so the new item's index is the new count less one.
    return Count() - 1;
}

void TListBox::Insert(int index, const std::string& item) {
    if (index < 0 || index > Count())
        throw Exception("TListBox::Insert() - List index out of bounds");
    items.insert(items.begin() + index, item);
    // Without a window, the stored selection is moved along so it stays on the same string. With
    // item 2 selected, inserting at 1 makes it 3, while inserting at 3 leaves it at 2.
    if (HandleAllocated())
        SendMessageW(Handle(), LB_INSERTSTRING, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(AnsiToWide(item).c_str()));
    else if (itemIndex >= index)
        ++itemIndex;
}

void TListBox::Delete(int index) {
    if (index < 0 || index >= Count())
        throw Exception("TListBox::Delete() - List index out of bounds");
    items.erase(items.begin() + index);
    // Without a window, deleting the selected row clears the selection, and deleting a row above
    // it moves the selection up by one: selection 4, delete 1, gives 3.
    if (HandleAllocated())
        SendMessageW(Handle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    else if (itemIndex == index)
        itemIndex = -1;
    else if (itemIndex > index)
        --itemIndex;
}

void TListBox::Clear() {
    items.clear();
    itemIndex = -1;
    if (HandleAllocated())
        SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
}

int TListBox::ItemIndex() const {
    if (HandleAllocated()) {
        // LB_ERR, the window's answer when nothing is selected, becomes -1.
        LRESULT selected = SendMessageW(const_cast<TListBox*>(this)->Handle(), LB_GETCURSEL, 0, 0);
        return selected == LB_ERR ? -1 : static_cast<int>(selected);
    }
    return itemIndex;
}

void TListBox::SetItemIndex(int value) {
    // Any index outside the list, too small or too large, means no selection rather than an error.
    if (value < -1 || value >= Count())
        value = -1;
    itemIndex = value;
    if (HandleAllocated())
        SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TListBox::CommandNotify(WORD code) {
    // Only LBN_SELCHANGE runs OnClick. The system sends it for selections made by the user, not
    // for LB_SETCURSEL, so SetItemIndex runs no click.
    if (code == LBN_SELCHANGE)
        Click();
    else if (code == LBN_DBLCLK && OnDblClick)
        OnDblClick(this);
}

void TListBox::Dispatch(TMessage& message) {
    if (message.Msg == WM_GETDLGCODE) {
        // The default answer is kept and only widened. Adding DLGC_WANTMESSAGE for an Enter
        // key-down keeps the dialog manager from treating Enter as the default button.
        DefaultHandler(message);
        // LParam carries a MSG only when the dialog manager asks about a particular message, and
        // it may be null.
        const MSG* msg = reinterpret_cast<const MSG*>(message.LParam);
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            message.Result |= DLGC_WANTMESSAGE;
        return;
    }
    TControl::Dispatch(message);
}

} // namespace fw
