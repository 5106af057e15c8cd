// TListView: a list in report style (one row per item, with columns), the
// system list view held to what the editor's dialogs need.
//
// Rows: an item has a caption (the first column), sub-items (the columns
// after it), a picture from SmallImages and, with Checkboxes, a check box.
// Captions are never edited in place. One row at most is selected; the
// selection moves with the arrow keys and clicks.
//
// Columns have a caption, a width and a minimum width: neither code nor the
// user dragging a divider makes a column narrower than its minimum.
//
// The items are kept here and mirrored into the window, so a list filled
// before its window exists shows everything once it does. Texts are UTF-16
// inside; the 8-bit forms use code page 1252 as everywhere in the framework.
//
// Events: OnSelectItem when a row becomes selected or stops being selected
// (by the user, from code, or because the selected row is deleted or the list
// cleared); OnDblClick on a double click; OnItemChecked when a row's check
// box changes, by a click or from code.
#pragma once

#include "Control.h"
#include "ListColumn.h"
#include "ListItem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class TImageList;

using TLVSelectItemEvent = std::function<void(TObject* sender, TListItem* item, bool selected)>;
using TLVItemEvent = std::function<void(TObject* sender, TListItem* item)>;

class FW_API TListView : public TControl {
public:
    explicit TListView(TComponent* owner);
    ~TListView() override;

    // Columns.
    TListColumn* AddColumn(const std::string& caption, int width, int minWidth = 0);
    int ColumnCount() const { return static_cast<int>(columns.size()); }
    TListColumn* Column(int index) const;

    // Items.
    TListItem* AddItem(const std::string& caption);
    TListItem* AddItem(const std::wstring& caption);
    int ItemCount() const { return static_cast<int>(items.size()); }
    TListItem* Item(int index) const;
    void DeleteItem(int index);
    // Every item goes; the columns stay.
    void Clear();

    // The selected row: -1 (nullptr) when none.
    int ItemIndex() const;
    void SetItemIndex(int value);
    TListItem* Selected() const;

    // Options; each may change at any time.
    bool RowSelect() const { return rowSelect; }
    void SetRowSelect(bool value);
    bool GridLines() const { return gridLines; }
    void SetGridLines(bool value);
    bool Checkboxes() const { return checkboxes; }
    void SetCheckboxes(bool value);
    // True (the default) hides the selection while the list has no focus.
    bool HideSelection() const { return hideSelection; }
    void SetHideSelection(bool value);
    // False keeps the column headers from acting as buttons.
    bool ColumnClick() const { return columnClick; }
    void SetColumnClick(bool value);

    TImageList* SmallImages() const { return smallImages; }
    // The image list must outlive the view's window.
    void SetSmallImages(TImageList* value);

    TLVSelectItemEvent OnSelectItem;
    TNotifyEvent OnDblClick;
    TLVItemEvent OnItemChecked;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    bool NotifyMessage(NMHDR* header, LRESULT& result) override;
    bool CtlColor(HDC, LRESULT&) override { return false; }

private:
    friend class TListColumn;
    friend class TListItem;

    void CheckItemIndex(int index, const char* where) const;
    void ApplyExtendedStyle();
    void InsertColumnWindow(int index);
    void InsertItemWindow(int index);
    void ShowItem(const TListItem* item, bool subItemsToo);
    void ShowSubItem(int index, int subItem);
    void ShowCheck(int index);
    void ShowColumnWidth(int index);
    void Deselect();
    bool HeaderNotify(NMHDR* header, TMessage& message);
    void ItemChanged(NMHDR* header);
    int ItemIndexOf(const TListItem* item) const;
    int ColumnIndexOf(const TListColumn* column) const;

    std::vector<std::unique_ptr<TListColumn>> columns;
    std::vector<std::unique_ptr<TListItem>> items;
    int itemIndex = -1; // while there is no window
    bool rowSelect = false;
    bool gridLines = false;
    bool checkboxes = false;
    bool hideSelection = true;
    bool columnClick = true;
    TImageList* smallImages = nullptr;
    // The window is being filled from the items: its notifications are ours.
    bool filling = false;
};

} // namespace fw
