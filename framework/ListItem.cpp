/*
 * Holds one row's data and, after each change, asks the owning view to redraw just the caption,
 * the cell or the check box affected. With no window those view calls return at once, and the data
 * waits for the view's InitializeWnd to insert it. Sub-item n belongs to column n + 1.
 */
#include "ListItem.h"

#include "Exception.h"
#include "ListView.h"
#include "Strings.h"

namespace fw {

TListItem::TListItem(TListView* view) : view(view) {}

int TListItem::Index() const {
    return view->ItemIndexOf(this);
}

std::string TListItem::Caption() const {
    return WideToAnsi(caption);
}

void TListItem::SetCaption(const std::string& value) {
    SetCaption(AnsiToWide(value));
}

void TListItem::SetCaption(const std::wstring& value) {
    caption = value;
    view->ShowItem(this, false);
}

std::string TListItem::SubItem(int index) const {
    return WideToAnsi(SubItemW(index));
}

const std::wstring& TListItem::SubItemW(int index) const {
    if (index < 0 || index >= SubItemCount())
        throw Exception("TListItem::SubItem() - Sub-item index out of bounds");
    return subItems[static_cast<size_t>(index)];
}

void TListItem::AddSubItem(const std::string& value) {
    AddSubItem(AnsiToWide(value));
}

void TListItem::AddSubItem(const std::wstring& value) {
    subItems.push_back(value);
    // The new sub-item is the last one. If its column does not exist yet, AddColumn shows it again
    // when that column is added.
    view->ShowSubItem(Index(), SubItemCount() - 1);
}

void TListItem::SetSubItem(int index, const std::string& value) {
    SetSubItem(index, AnsiToWide(value));
}

void TListItem::SetSubItem(int index, const std::wstring& value) {
    if (index < 0 || index >= SubItemCount())
        throw Exception("TListItem::SetSubItem() - Sub-item index out of bounds");
    subItems[static_cast<size_t>(index)] = value;
    view->ShowSubItem(Index(), index);
}

void TListItem::SetImageIndex(int value) {
    // Every negative index is stored as -1.
    imageIndex = value < 0 ? -1 : value;
    view->ShowItem(this, false);
}

void TListItem::SetChecked(bool value) {
    // An unchanged state returns early, so OnItemChecked runs only for real changes.
    if (value == checked)
        return;
    checked = value;
    view->ShowCheck(Index());
    // Here the event runs for changes made by code. The view's ItemChanged runs it for clicks, and
    // the notification caused by ShowCheck just above runs nothing there, because checked already
    // holds the new value.
    if (view->OnItemChecked)
        view->OnItemChecked(view, this);
}

bool TListItem::Selected() const {
    // The view allows one selected row, so the item is selected when its index is that row's
    // index.
    return view->ItemIndex() == Index();
}

} // namespace fw
