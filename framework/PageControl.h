// TPageControl: a tab strip with one page (TTabSheet) per tab; the page of
// the selected tab is shown, the others are hidden.
//
// The pages are not children of the strip's window but its siblings, right
// after it in the z order (which is the tab order), over the strip's display
// area, which is cut out of the strip's window so that they show there. So
// the strip is a Tab stop of its own, Tab goes from it into the shown page,
// and Tab reaches only the shown page's controls: those of hidden pages are
// not visible. The page control must have its parent before pages are added;
// moving or sizing it moves and sizes its pages.
//
// Keys: Ctrl+Tab and Ctrl+Shift+Tab show the next and previous page from
// anywhere in the form (the form offers the key to its controls before its
// dialog keys); Left and Right do so on the focused strip. A focus left on a
// page that is hidden moves to the new page's first control.
//
// OnChange runs after the user changed the page; setting it from code runs
// nothing.
#pragma once

#include "Control.h"

#include <vector>

namespace fw {

class TTabSheet;

class FW_API TPageControl : public TControl {
public:
    explicit TPageControl(TComponent* owner);

    // A new last page, owned by the page control.
    TTabSheet* AddPage(const std::string& caption);
    int PageCount() const { return static_cast<int>(pages.size()); }
    TTabSheet* Page(int index) const;

    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return activeIndex; }
    void SetActivePageIndex(int index);

    void SetVisible(bool value) override;
    void SetEnabled(bool value) override;

    TNotifyEvent OnChange;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void HandleDestroyed() override;
    bool NotifyMessage(NMHDR* header, LRESULT& result) override;
    bool FormKey(WORD key, TShiftState shift) override;
    // Another font gives the tabs another height.
    void FontChanged() override;
    bool CtlColor(HDC, LRESULT&) override { return false; }

private:
    friend class TTabSheet;
    void PageRemoved(TTabSheet* page);
    void TabTextChanged(TTabSheet* page);
    void InsertTab(int index);
    void PlacePages();
    void ShowActivePage(bool byUser);

    std::vector<TTabSheet*> pages;
    int activeIndex = -1;
    // The shape last cut out of the window.
    RECT regionClient{0, 0, 0, 0};
    RECT regionInside{0, 0, 0, 0};
};

} // namespace fw
