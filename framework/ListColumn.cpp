#include "ListColumn.h"

#include "ListView.h"
#include "Strings.h"

#include <commctrl.h>

#include <algorithm>

namespace fw {

// Keeps a column's caption, width and minimum width, and leaves the window work to its TListView.
// It finds its own index by asking the view to search, and the minimum already holds at creation:
// a width of 30 with a minimum of 50 starts at 50.
TListColumn::TListColumn(TListView* view, const std::wstring& caption, int width, int minWidth)
    : view(view), caption(caption), width(std::max(width, minWidth)), minWidth(minWidth) {}

int TListColumn::Index() const {
    return view->ColumnIndexOf(this);
}

std::string TListColumn::Caption() const {
    return WideToAnsi(caption);
}

int TListColumn::Width() const {
    if (view->HandleAllocated()) {
        int shown = static_cast<int>(
            SendMessageW(view->Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index()), 0));
        // A 0 answer falls back to the stored width.
        if (shown > 0)
            return shown;
    }
    return width;
}

void TListColumn::SetWidth(int value) {
    width = std::max(value, minWidth);
    view->ShowColumnWidth(Index());
}

void TListColumn::SetMinWidth(int value) {
    // A negative minimum is taken as 0. The width compared is the one shown, so a column the user
    // dragged narrow is widened too.
    minWidth = std::max(value, 0);
    if (Width() < minWidth)
        SetWidth(minWidth);
}

} // namespace fw
