/*
 * Drives a system tab strip whose pages are TTabSheet windows that are siblings of the strip under
 * its parent, laid over the strip's display area. The pages vector and activeIndex are the record.
 * The tab items are copied from them in InitializeWnd, or as pages come and go, and the pages
 * report back through TabTextChanged and PageRemoved. PlacePages cuts the display area out of the
 * strip's window region and lays every page over it. ShowActivePage hides all but the active page
 * and moves a focus left on a hidden one.
 */
#include "PageControl.h"

#include "CommonControls.h"
#include "Exception.h"
#include "Screen.h"
#include "Strings.h"
#include "TabSheet.h"

#include <commctrl.h>

#include <algorithm>

namespace fw {

TPageControl::TPageControl(TComponent* owner) : TControl(owner) {
    InitCommonControlClasses(ICC_TAB_CLASSES);
    width = ScaleX(289);
    height = ScaleY(193);
    SetTabStop(true);
}

void TPageControl::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = WC_TABCONTROLW;
    params.SystemClass = true;
    params.Style |= TCS_TABS | TCS_SINGLELINE | TCS_FOCUSONBUTTONDOWN;
}

void TPageControl::InitializeWnd() {
    // Tabs added before the window existed are inserted here in order, and the selection is set
    // again, as both need the window.
    for (int i = 0; i < PageCount(); ++i)
        InsertTab(i);
    if (activeIndex >= 0)
        SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(activeIndex), 0);
    PlacePages();
}

void TPageControl::HandleDestroyed() {
    // Clearing the cached rectangles makes the next PlacePages set the region on a new window even
    // when its size is unchanged.
    regionClient = RECT{0, 0, 0, 0};
    regionInside = RECT{0, 0, 0, 0};
    TControl::HandleDestroyed();
}

TTabSheet* TPageControl::AddPage(const std::string& caption) {
    // Pages become children of the strip's parent, so it needs one first.
    if (!Parent())
        throw Exception("TPageControl::AddPage() - The page control has no parent");
    auto* page = new TTabSheet(this, caption);
    pages.push_back(page);
    int index = PageCount() - 1;
    try {
        page->SetParent(Parent());
        // Right after the strip (and the pages before it) in the tab order.
        page->SetTabOrder(TabOrder() + 1 + index);
        if (HandleAllocated())
            InsertTab(index);
    } catch (...) {
        // The page leaves pages before it is freed, so the control never keeps a pointer to it.
        pages.pop_back();
        page->Free();
        throw;
    }
    PlacePages();
    // The first page added becomes active.
    if (activeIndex < 0)
        SetActivePageIndex(0);
    return page;
}

TTabSheet* TPageControl::Page(int index) const {
    if (index < 0 || index >= PageCount())
        throw Exception("TPageControl::Page() - Page index out of bounds");
    return pages[static_cast<size_t>(index)];
}

void TPageControl::InsertTab(int index) {
    std::wstring caption = AnsiToWide(Page(index)->Text());
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    // The strip answers the index it used; any other answer, such as -1 on failure, throws.
    if (SendMessageW(Handle(), TCM_INSERTITEMW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item)) != index)
        throw Exception("TPageControl::AddPage() - TCM_INSERTITEM failed");
}

void TPageControl::TabTextChanged(TTabSheet* page) {
    int index = page->PageIndex();
    // A page not in pages (index -1), or a strip without a window, has no tab to change.
    if (!HandleAllocated() || index < 0)
        return;
    std::wstring caption = AnsiToWide(page->Text());
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    SendMessageW(Handle(), TCM_SETITEMW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
    PlacePages(); // the strip may have wrapped or grown
}

void TPageControl::PageRemoved(TTabSheet* page) {
    auto it = std::find(pages.begin(), pages.end(), page);
    if (it == pages.end())
        return;
    int index = static_cast<int>(it - pages.begin());
    pages.erase(it);
    if (HandleAllocated())
        SendMessageW(Handle(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    // Removing the active page activates the one that took its place, or the new last page:
    // removing index 2 of three activates index 1, and removing the only page leaves -1.
    if (activeIndex == index) {
        activeIndex = -1;
        SetActivePageIndex(std::min(index, PageCount() - 1));
    } else if (activeIndex > index) {
        // A page removed before the active one shifts it down by one, and the strip's selection is
        // set again to match.
        --activeIndex;
        if (HandleAllocated())
            SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(activeIndex), 0);
    }
}

// --- the active page -------------------------------------------------------------

TTabSheet* TPageControl::ActivePage() const {
    return activeIndex >= 0 ? pages[static_cast<size_t>(activeIndex)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    auto it = std::find(pages.begin(), pages.end(), page);
    if (it == pages.end())
        throw Exception("TPageControl::SetActivePage() - Not a page of this control");
    SetActivePageIndex(static_cast<int>(it - pages.begin()));
}

void TPageControl::SetActivePageIndex(int index) {
    if (index < -1 || index >= PageCount())
        throw Exception("TPageControl::SetActivePageIndex() - Page index out of bounds");
    activeIndex = index;
    if (HandleAllocated())
        SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    // A change from code does not fire OnChange; only a click or Ctrl+Tab passes true.
    ShowActivePage(false);
}

void TPageControl::ShowActivePage(bool byUser) {
    // Read before any page is hidden, so the check sees where the focus was.
    HWND focus = GetFocus();
    TTabSheet* active = ActivePage();
    bool focusLost = false;
    for (TTabSheet* page : pages) {
        if (page == active)
            continue;
        if (page->HandleAllocated() && focus &&
            (focus == page->Handle() || IsChild(page->Handle(), focus)))
            focusLost = true;
        page->SetVisible(false);
    }
    if (active)
        active->SetVisible(Visible());
    if (focusLost) {
        HWND next = nullptr;
        if (active && active->HandleAllocated()) {
            // With nullptr this gives the page's first tab stop; an answer outside the page is
            // rejected, and the strip takes the focus instead.
            HWND first = GetNextDlgTabItem(active->Handle(), nullptr, FALSE);
            if (first && IsChild(active->Handle(), first))
                next = first;
        }
        ::SetFocus(next ? next : Handle());
    }
    if (byUser && OnChange)
        OnChange(this);
}

void TPageControl::PlacePages() {
    if (!HandleAllocated() || !Parent())
        return;
    RECT client;
    GetClientRect(Handle(), &client);
    RECT r = client;
    // FALSE turns the client rectangle into the display area, below the tabs and inside their
    // frame.
    SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    // The strip keeps its tabs and its frame; the display area inside is cut
    // out of its window, so the page below it in the z order shows there and
    // gets the mouse.
    // Setting the region moves the window again (WM_WINDOWPOSCHANGED): only
    // a new shape is set.
    if (!EqualRect(&client, &regionClient) || !EqualRect(&r, &regionInside)) {
        regionClient = client;
        regionInside = r;
        HRGN region = CreateRectRgn(client.left, client.top, client.right, client.bottom);
        HRGN inside = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        // SetWindowRgn takes the region only when it succeeds; otherwise it is deleted below, and
        // inside is always deleted.
        if (region && inside && CombineRgn(region, region, inside, RGN_DIFF) != ERROR &&
            SetWindowRgn(Handle(), region, TRUE))
            region = nullptr; // the system owns it now
        if (region)
            DeleteObject(region);
        if (inside)
            DeleteObject(inside);
    }
    // Pages are siblings, so their bounds are in the parent's coordinates: a strip at (10, 20)
    // with a display area from (4, 28) puts pages at (14, 48). Widths and heights stop at 0 for a
    // very small strip.
    for (TTabSheet* page : pages)
        page->SetBounds(Left() + r.left, Top() + r.top, std::max<int>(r.right - r.left, 0),
                        std::max<int>(r.bottom - r.top, 0));
}

void TPageControl::SetVisible(bool value) {
    TControl::SetVisible(value);
    // Only the active page follows; the others stay hidden.
    if (TTabSheet* active = ActivePage())
        active->SetVisible(value);
}

void TPageControl::SetEnabled(bool value) {
    TControl::SetEnabled(value);
    for (TTabSheet* page : pages)
        page->SetEnabled(value);
}

// --- messages --------------------------------------------------------------------

bool TPageControl::NotifyMessage(NMHDR* header, LRESULT& result) {
    if (Destroying() || header->code != TCN_SELCHANGE)
        return false;
    int index = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
    // An index without a page, or the page already active, changes nothing, though the
    // notification is still taken.
    if (index >= 0 && index < PageCount() && index != activeIndex) {
        activeIndex = index;
        ShowActivePage(true);
    }
    result = 0;
    return true;
}

bool TPageControl::FormKey(WORD key, TShiftState shift) {
    // Ctrl+Tab steps forward and Ctrl+Shift+Tab back, wrapping round; the key is taken even with a
    // single page.
    if (key != VK_TAB || !(shift & ssCtrl) || (shift & ssAlt) || PageCount() == 0)
        return false;
    int count = PageCount();
    int from = activeIndex < 0 ? 0 : activeIndex;
    // From index 0 of three pages, back gives (0 + 3 - 1) % 3 = 2; with no active page, forward
    // starts from 0 and lands on 1.
    int index = (shift & ssShift) ? (from + count - 1) % count : (from + 1) % count;
    if (index != activeIndex) {
        activeIndex = index;
        SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        ShowActivePage(true);
    }
    return true;
}

void TPageControl::FontChanged() {
    TControl::FontChanged();
    // The tabs' height follows the font, so the display area and the pages move.
    PlacePages();
}

void TPageControl::Dispatch(TMessage& message) {
    TControl::Dispatch(message);
    // Each move or resize of the strip lays out the pages again, including the move SetWindowRgn
    // causes, which the cached rectangles keep from setting the region again.
    if (message.Msg == WM_WINDOWPOSCHANGED)
        PlacePages();
}

} // namespace fw
