// TListItem: one row of a TListView: a caption, sub-items for the columns
// after the first, a picture, a check box state and a pointer of the
// caller's. The view owns its items; changes show at once.
#pragma once

#include "FrameworkApi.h"

#include <string>
#include <vector>

namespace fw {

class TListView;

class FW_API TListItem {
public:
    TListView* ListView() const { return view; }
    int Index() const;

    std::string Caption() const;
    const std::wstring& CaptionW() const { return caption; }
    void SetCaption(const std::string& value);
    void SetCaption(const std::wstring& value);

    int SubItemCount() const { return static_cast<int>(subItems.size()); }
    std::string SubItem(int index) const;
    const std::wstring& SubItemW(int index) const;
    void AddSubItem(const std::string& value);
    void AddSubItem(const std::wstring& value);
    void SetSubItem(int index, const std::string& value);
    void SetSubItem(int index, const std::wstring& value);

    // -1: no picture.
    int ImageIndex() const { return imageIndex; }
    void SetImageIndex(int value);

    bool Checked() const { return checked; }
    void SetChecked(bool value);

    bool Selected() const;

    void* Data() const { return data; }
    void SetData(void* value) { data = value; }

private:
    friend class TListView;
    // Made by TListView::AddItem.
    explicit TListItem(TListView* view);

    TListView* view;
    std::wstring caption;
    std::vector<std::wstring> subItems;
    int imageIndex = -1;
    bool checked = false;
    void* data = nullptr;
};

} // namespace fw
