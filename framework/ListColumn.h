// TListColumn: one column of a TListView, with a caption, a width and a
// minimum width. The view owns its columns.
#pragma once

#include "FrameworkApi.h"

#include <string>

namespace fw {

class TListView;

class FW_API TListColumn {
public:
    TListView* ListView() const { return view; }
    int Index() const;
    std::string Caption() const;
    // As shown: the user may have dragged it.
    int Width() const;
    // Raised to MinWidth when below it.
    void SetWidth(int value);
    int MinWidth() const { return minWidth; }
    // Widens the column when it is narrower.
    void SetMinWidth(int value);

private:
    friend class TListView;
    // Made by TListView::AddColumn.
    TListColumn(TListView* view, const std::wstring& caption, int width, int minWidth);

    TListView* view;
    std::wstring caption;
    int width;
    int minWidth;
};

} // namespace fw
