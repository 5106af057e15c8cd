/*
 * Runs a report-style system list view over items and columns that it owns; those objects are the
 * truth. While there is no window, changes stay in them and in itemIndex, and InitializeWnd
 * replays everything once the window is made. While there is a window, each change is also sent to
 * it at once through the Insert...Window and Show... helpers. User actions come back as WM_NOTIFY:
 * ItemChanged turns state changes into OnItemChecked and OnSelectItem, and HeaderNotify keeps
 * columns at or above their minimum widths. The filling flag, raised with TFlagScope around
 * insertions, deletions and style changes, keeps the notifications those steps cause from reaching
 * the events.
 */
#include "ListView.h"

#include "CommonControls.h"
#include "Exception.h"
#include "FlagScope.h"
#include "ImageList.h"
#include "Screen.h"
#include "Strings.h"

#include <commctrl.h>

#include <algorithm>

namespace fw {

namespace {

// The system draws nothing for I_IMAGENONE; -1 would ask the parent.
int SystemImage(int imageIndex) {
    return imageIndex < 0 ? I_IMAGENONE : imageIndex;
}

UINT CheckState(bool checked) {
    // State image 1 is the unchecked box and 2 the checked one. ItemChanged reads them back the
    // same way.
    return INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
}

} // namespace

// --- the view --------------------------------------------------------------------

TListView::TListView(TComponent* owner) : TControl(owner) {
    // The list view class must be registered before a window of it can be made.
    InitCommonControlClasses(ICC_LISTVIEW_CLASSES);
    width = ScaleX(250);
    height = ScaleY(150);
    SetColor(clWindow);
    SetTabStop(true);
}

TListView::~TListView() {
    // The window's last notifications must not meet half-destroyed items.
    SetDestroying();
    // Done in this body, the window goes while items and columns still exist, since members are
    // destroyed only after the body returns.
    DestroyHandle();
}

void TListView::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = WC_LISTVIEWW;
    params.SystemClass = true;
    // LVS_SHAREIMAGELISTS leaves the image list to its TImageList, so the window never destroys
    // it.
    params.Style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHAREIMAGELISTS;
    if (!hideSelection)
        params.Style |= LVS_SHOWSELALWAYS;
    if (!columnClick)
        params.Style |= LVS_NOSORTHEADER;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListView::InitializeWnd() {
    // The scope covers the whole replay, including the selection at the end, so none of the
    // notifications it causes runs an event.
    TFlagScope scope(filling);
    {
        ApplyExtendedStyle();
        if (smallImages)
            SendMessageW(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL,
                         reinterpret_cast<LPARAM>(smallImages->Handle()));
        for (int i = 0; i < ColumnCount(); ++i)
            InsertColumnWindow(i);
        for (int i = 0; i < ItemCount(); ++i)
            InsertItemWindow(i);
        // The stored selection is taken and reset, then applied to the window, which from now on
        // is what ItemIndex reads.
        int selected = itemIndex;
        itemIndex = -1;
        if (selected >= 0)
            SetItemIndex(selected);
    }
}

void TListView::ApplyExtendedStyle() {
    if (!HandleAllocated())
        return;
    // Turning check boxes on gives every row an unchecked box first: that
    // is no change of the items.
    TFlagScope scope(filling);
    // LVS_EX_LABELTIP shows a cut-off caption in full when the mouse rests on it.
    DWORD style = LVS_EX_LABELTIP;
    if (rowSelect)
        style |= LVS_EX_FULLROWSELECT;
    if (gridLines)
        style |= LVS_EX_GRIDLINES;
    if (checkboxes)
        style |= LVS_EX_CHECKBOXES;
    // The mask names all four bits, so each one is set or cleared to match the flags, and other
    // extended styles are left as they are.
    DWORD mask = LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES;
    SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, mask, style);
    // The fresh boxes are then overwritten with each item's stored state, so an item checked
    // before boxes were turned on shows checked.
    if (checkboxes)
        for (int i = 0; i < ItemCount(); ++i)
            ShowCheck(i);
}

void TListView::SetRowSelect(bool value) {
    rowSelect = value;
    ApplyExtendedStyle();
}

void TListView::SetGridLines(bool value) {
    gridLines = value;
    ApplyExtendedStyle();
}

void TListView::SetCheckboxes(bool value) {
    checkboxes = value;
    ApplyExtendedStyle();
}

void TListView::SetHideSelection(bool value) {
    hideSelection = value;
    SetWindowStyle(LVS_SHOWSELALWAYS, !value);
    Invalidate();
}

void TListView::SetColumnClick(bool value) {
    columnClick = value;
    SetWindowStyle(LVS_NOSORTHEADER, !value);
    if (HandleAllocated()) {
        // The header takes the change from its own style.
        HWND headerWindow = reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0));
        if (headerWindow) {
            LONG style = GetWindowLongW(headerWindow, GWL_STYLE);
            // HDS_BUTTONS makes the header items clickable, and it is set or cleared to match the
            // value.
            style = value ? (style | HDS_BUTTONS) : (style & ~static_cast<LONG>(HDS_BUTTONS));
            SetWindowLongW(headerWindow, GWL_STYLE, style);
        }
    }
}

void TListView::SetSmallImages(TImageList* value) {
    smallImages = value;
    // A null value takes the image list off the window.
    if (HandleAllocated())
        SendMessageW(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL,
                     reinterpret_cast<LPARAM>(value ? value->Handle() : nullptr));
}

// --- columns in the window -------------------------------------------------------

TListColumn* TListView::AddColumn(const std::string& caption, int columnWidth, int minWidth) {
    // A negative minimum is taken as 0, and TListColumn's constructor then raises the width to the
    // minimum.
    columns.push_back(std::unique_ptr<TListColumn>(
        new TListColumn(this, AnsiToWide(caption), columnWidth, std::max(minWidth, 0))));
    int index = ColumnCount() - 1;
    // Sub-item index - 1 belongs to column index, so adding column 2 shows each item's sub-item 1.
    if (HandleAllocated()) {
        InsertColumnWindow(index);
        // Sub-items given before their column existed.
        if (index > 0)
            for (int i = 0; i < ItemCount(); ++i)
                ShowSubItem(i, index - 1);
    }
    return columns.back().get();
}

TListColumn* TListView::Column(int index) const {
    if (index < 0 || index >= ColumnCount())
        throw Exception("TListView::Column() - Column index out of bounds");
    return columns[static_cast<size_t>(index)].get();
}

int TListView::ColumnIndexOf(const TListColumn* column) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].get() == column)
            return static_cast<int>(i);
    return -1;
}

void TListView::InsertColumnWindow(int index) {
    TListColumn* column = Column(index);
    LVCOLUMNW lvc{};
    lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    // The window copies the text during the call, so pointing at the column's own string is
    // enough.
    lvc.pszText = const_cast<wchar_t*>(column->caption.c_str());
    lvc.cx = column->width;
    lvc.iSubItem = index;
    // LVM_INSERTCOLUMN answers -1 on failure, which becomes an exception.
    if (SendMessageW(Handle(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&lvc)) < 0)
        throw Exception("TListView::AddColumn() - LVM_INSERTCOLUMN failed");
}

void TListView::ShowColumnWidth(int index) {
    // Index -1 is ColumnIndexOf's answer for a column not in this view. The width sent is the
    // stored one, already raised to the minimum.
    if (HandleAllocated() && index >= 0)
        SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index),
                     MAKELPARAM(Column(index)->width, 0));
}

// --- items in the window ---------------------------------------------------------

TListItem* TListView::AddItem(const std::string& caption) {
    return AddItem(AnsiToWide(caption));
}

TListItem* TListView::AddItem(const std::wstring& caption) {
    // The item must be in items before InsertItemWindow runs, because that looks it up by index.
    items.push_back(std::unique_ptr<TListItem>(new TListItem(this)));
    TListItem* item = items.back().get();
    item->caption = caption;
    if (HandleAllocated()) {
        TFlagScope scope(filling);
        try {
            InsertItemWindow(ItemCount() - 1);
        } catch (...) {
            // If the window refuses the row, the object is taken out again so the list and the
            // window keep the same count.
            items.pop_back();
            throw;
        }
    }
    return item;
}

TListItem* TListView::Item(int index) const {
    CheckItemIndex(index, "TListView::Item() - Item index out of bounds");
    return items[static_cast<size_t>(index)].get();
}

void TListView::CheckItemIndex(int index, const char* where) const {
    if (index < 0 || index >= ItemCount())
        throw Exception(where);
}

int TListView::ItemIndexOf(const TListItem* item) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

void TListView::InsertItemWindow(int index) {
    TListItem* item = Item(index);
    LVITEMW lvi{};
    lvi.mask = LVIF_TEXT | LVIF_IMAGE;
    lvi.iItem = index;
    lvi.pszText = const_cast<wchar_t*>(item->caption.c_str());
    lvi.iImage = SystemImage(item->imageIndex);
    // The row must land at exactly this index. Any other answer, including -1 for failure, would
    // leave window rows and items out of step, so it throws.
    if (SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lvi)) != index)
        throw Exception("TListView::AddItem() - LVM_INSERTITEM failed");
    for (int s = 0; s < item->SubItemCount(); ++s)
        ShowSubItem(index, s);
    // The check box is set only after the row exists; ShowCheck does nothing while check boxes are
    // off.
    ShowCheck(index);
}

void TListView::ShowItem(const TListItem* item, bool subItemsToo) {
    if (!HandleAllocated())
        return;
    int index = ItemIndexOf(item);
    // An item that is not in this view is ignored.
    if (index < 0)
        return;
    LVITEMW lvi{};
    lvi.mask = LVIF_TEXT | LVIF_IMAGE;
    lvi.iItem = index;
    lvi.pszText = const_cast<wchar_t*>(item->caption.c_str());
    lvi.iImage = SystemImage(item->imageIndex);
    SendMessageW(Handle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lvi));
    if (subItemsToo)
        for (int s = 0; s < item->SubItemCount(); ++s)
            ShowSubItem(index, s);
}

void TListView::ShowSubItem(int index, int subItem) {
    if (!HandleAllocated() || index < 0)
        return;
    TListItem* item = Item(index);
    // A sub-item the item lacks is ignored, so AddColumn can ask for it on every row.
    if (subItem >= item->SubItemCount())
        return;
    LVITEMW lvi{};
    // Window sub-item 0 is the caption column, so sub-item s goes to column s + 1.
    lvi.iSubItem = subItem + 1;
    lvi.pszText = const_cast<wchar_t*>(item->subItems[static_cast<size_t>(subItem)].c_str());
    SendMessageW(Handle(), LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&lvi));
}

void TListView::ShowCheck(int index) {
    if (!HandleAllocated() || !checkboxes || index < 0)
        return;
    LVITEMW lvi{};
    lvi.stateMask = LVIS_STATEIMAGEMASK;
    lvi.state = CheckState(Item(index)->checked);
    SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&lvi));
}

void TListView::DeleteItem(int index) {
    CheckItemIndex(index, "TListView::DeleteItem() - Item index out of bounds");
    // Deselecting first lets OnSelectItem report the row leaving the selection while it still
    // exists.
    if (ItemIndex() == index) {
        // The deselection's handler may change the list: find the row again.
        TListItem* victim = Item(index);
        Deselect();
        index = ItemIndexOf(victim);
        if (index < 0)
            return;
    }
    if (HandleAllocated()) {
        // The row leaves the window while its object is still in items, so ItemChanged never finds
        // the two out of step. Filling keeps that removal from running events.
        TFlagScope scope(filling);
        SendMessageW(Handle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    } else if (itemIndex > index) {
        // Without a window, a selection below the deleted row moves up by one. The deleted row
        // itself was deselected above.
        --itemIndex;
    }
    items.erase(items.begin() + index);
}

void TListView::Clear() {
    // Deselect first, so OnSelectItem reports the selected row leaving while it still exists.
    Deselect();
    if (HandleAllocated()) {
        TFlagScope scope(filling);
        SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0);
    }
    items.clear();
    itemIndex = -1;
}

// --- selection -------------------------------------------------------------------

int TListView::ItemIndex() const {
    // Searching from -1 finds the first selected row, or gives -1 when there is none. With single
    // selection that row is the only one.
    if (HandleAllocated())
        return static_cast<int>(SendMessageW(const_cast<TListView*>(this)->Handle(),
                                             LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                             MAKELPARAM(LVNI_SELECTED, 0)));
    return itemIndex;
}

TListItem* TListView::Selected() const {
    int index = ItemIndex();
    return index >= 0 && index < ItemCount() ? items[static_cast<size_t>(index)].get() : nullptr;
}

void TListView::SetItemIndex(int value) {
    // Any value outside the list means no selection.
    if (value < -1 || value >= ItemCount())
        value = -1;
    if (!HandleAllocated()) {
        int old = itemIndex;
        itemIndex = value;
        // Without a window no notification comes, so the events run here: first for the row
        // leaving, then for the row arriving. Going from 1 to 3 calls OnSelectItem for row 1 with
        // false, then for row 3 with true.
        if (old != value && OnSelectItem) {
            if (old >= 0)
                OnSelectItem(this, Item(old), false);
            if (value >= 0)
                OnSelectItem(this, Item(value), true);
        }
        return;
    }
    if (value < 0) {
        Deselect();
        return;
    }
    // The window reports each change (LVN_ITEMCHANGED), which runs the event.
    LVITEMW lvi{};
    lvi.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lvi.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(value),
                 reinterpret_cast<LPARAM>(&lvi));
    // FALSE asks for the row to be scrolled fully into view, not just partly.
    SendMessageW(Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(value), FALSE);
}

void TListView::Deselect() {
    if (!HandleAllocated()) {
        // With no window this runs the events through SetItemIndex. With a window,
        // SetItemIndex(-1) comes here and sends a message, so the two never call each other in a
        // loop.
        SetItemIndex(-1);
        return;
    }
    LVITEMW lvi{};
    lvi.stateMask = LVIS_SELECTED;
    lvi.state = 0;
    // Item -1 clears the selected bit on every row.
    SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&lvi));
}

// --- notifications ---------------------------------------------------------------

bool TListView::NotifyMessage(NMHDR* header, LRESULT& result) {
    // Once destruction has begun, notifications get only the default handling, so no event meets a
    // half-destroyed view.
    if (Destroying())
        return false;
    switch (header->code) {
    case LVN_ITEMCHANGED:
        ItemChanged(header);
        // false lets the default handling go on after the events have run.
        return false;
    case NM_DBLCLK:
        if (OnDblClick)
            OnDblClick(this);
        result = 0;
        return true;
    case LVN_BEGINLABELEDITW:
    case LVN_BEGINLABELEDITA:
        result = TRUE; // never edited in place
        return true;
    default:
        return false;
    }
}

void TListView::ItemChanged(NMHDR* header) {
    auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only state changes of rows the view holds matter; a report for item -1 is ignored.
    if (!(change->uChanged & LVIF_STATE) || change->iItem < 0 || change->iItem >= ItemCount())
        return;
    TListItem* item = items[static_cast<size_t>(change->iItem)].get();
    // XOR leaves only the bits that changed. An old state of 0x1002 and a new one of 0x2002 give
    // 0x3000, so only the check branch runs.
    UINT toggled = change->uOldState ^ change->uNewState;
    if ((toggled & LVIS_STATEIMAGEMASK) && checkboxes && !filling) {
        // The state image index sits from bit 12 up: 0 means no box, 1 unchecked and 2 checked.
        UINT image = (change->uNewState & LVIS_STATEIMAGEMASK) >> 12;
        bool nowChecked = image == 2;
        // Image 0 means the box went away. A state already equal to the item's, as after
        // ShowCheck, runs no event.
        if (image != 0 && nowChecked != item->checked) {
            item->checked = nowChecked;
            if (OnItemChecked)
                OnItemChecked(this, item);
        }
    }
    // The event reports both gaining and losing the selection, with the new state as its last
    // argument.
    if ((toggled & LVIS_SELECTED) && OnSelectItem && !filling)
        OnSelectItem(this, item, (change->uNewState & LVIS_SELECTED) != 0);
}

void TListView::Dispatch(TMessage& message) {
    if (message.Msg == WM_NOTIFY) {
        NMHDR* header = reinterpret_cast<NMHDR*>(message.LParam);
        // The header is a child of the list view, so its notifications arrive here and are told
        // apart by their sender.
        HWND headerWindow =
            HandleAllocated() ? reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0))
                              : nullptr;
        // HeaderNotify answers true only when it has already finished the message itself.
        if (header && headerWindow && header->hwndFrom == headerWindow &&
            HeaderNotify(header, message))
            return;
    }
    TControl::Dispatch(message);
}

// The header reports a divider being dragged (HDN_TRACK), a width about to
// change (HDN_ITEMCHANGING) and a width changed (HDN_ITEMCHANGED). A width
// below the column's minimum is raised to it in the notification itself; a
// change that still went below (a double click on the divider sizes the
// column to its text) is put right afterwards.
bool TListView::HeaderNotify(NMHDR* header, TMessage& message) {
    auto* notice = reinterpret_cast<NMHEADERW*>(header);
    switch (header->code) {
    case HDN_TRACKW:
    case HDN_TRACKA:
    case HDN_ITEMCHANGINGW:
    case HDN_ITEMCHANGINGA:
        if (notice->pitem && (notice->pitem->mask & HDI_WIDTH) && notice->iItem >= 0 &&
            notice->iItem < ColumnCount()) {
            int minimum = Column(notice->iItem)->minWidth;
            // Changing cxy inside the notification makes the header use the raised width: a drag
            // to 20 on a column with a minimum of 50 stays at 50.
            if (notice->pitem->cxy < minimum)
                notice->pitem->cxy = minimum;
        }
        // false lets the default handling go on with the adjusted width.
        return false;
    case HDN_ITEMCHANGEDW:
    case HDN_ITEMCHANGEDA:
        // The default handling comes first, so the list view has taken the new width before
        // Width() reads it back.
        DefaultHandler(message);
        if (notice->iItem >= 0 && notice->iItem < ColumnCount()) {
            TListColumn* column = Column(notice->iItem);
            int shown = column->Width();
            // Otherwise the shown width is recorded, so a window made again by InitializeWnd keeps
            // the width the user chose.
            if (shown < column->minWidth)
                column->SetWidth(column->minWidth);
            else
                column->width = shown;
        }
        return true;
    default:
        return false;
    }
}

} // namespace fw
