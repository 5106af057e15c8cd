/*
 * Keeps the panels as pairs of width and text, and pushes them to the system status bar whenever
 * its window exists. UpdateParts turns the widths into right edges for SB_SETPARTS and resends
 * every text. It runs after each AddPanel and again in InitializeWnd, so panels added before the
 * window are shown when it is made.
 */
#include "StatusBar.h"

#include "Exception.h"
#include "Screen.h"
#include "Strings.h"

#include <commctrl.h>

namespace fw {

namespace {

void InitBarClasses() {
    static bool done = false;
    if (!done) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        done = true;
    }
}

} // namespace

TStatusBar::TStatusBar(TComponent* owner) : TControl(owner) {
    InitBarClasses();
    height = ScaleY(19);
    SetAlign(alBottom);
}

void TStatusBar::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = STATUSCLASSNAMEW;
    params.SystemClass = true;
    // CCS_NOPARENTALIGN and CCS_NORESIZE leave the placement to the framework's own alignment,
    // which is set to alBottom in the constructor.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (sizeGrip)
        params.Style |= SBARS_SIZEGRIP;
}

void TStatusBar::InitializeWnd() {
    UpdateParts();
}

void TStatusBar::Resized() {
    TControl::Resized();
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, TRUE);
}

void TStatusBar::UpdateParts() {
    if (!HandleAllocated())
        return;
    HWND window = Handle();
    std::vector<int> edges;
    int x = 0;
    for (size_t i = 0; i < panels.size(); ++i) {
        x += panels[i].Width;
        // Edges add up the widths: widths 100, 50 and 80 give 100, 150 and -1. The -1 carries the
        // last part to the right edge, so the last panel's own width is not used.
        edges.push_back(i + 1 == panels.size() ? -1 : x);
    }
    if (edges.empty())
        edges.push_back(-1);
    SendMessageW(window, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (size_t i = 0; i < panels.size(); ++i)
        SendMessageW(window, SB_SETTEXTW, i,
                     reinterpret_cast<LPARAM>(AnsiToWide(panels[i].Text).c_str()));
}

void TStatusBar::AddPanel(int panelWidth, const std::string& text) {
    panels.push_back(TPanelInfo{panelWidth, text});
    UpdateParts();
}

const TStatusBar::TPanelInfo& TStatusBar::Panel(int index) const {
    if (index < 0 || index >= PanelCount())
        throw Exception("TStatusBar - Panel index out of bounds");
    return panels[static_cast<size_t>(index)];
}

const std::string& TStatusBar::PanelText(int index) const {
    return Panel(index).Text;
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
    // Called only for its bounds check, which throws before the vector is touched.
    Panel(index);
    panels[static_cast<size_t>(index)].Text = text;
    if (HandleAllocated())
        SendMessageW(Handle(), SB_SETTEXTW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(AnsiToWide(text).c_str()));
}

} // namespace fw
