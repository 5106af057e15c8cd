// A status bar aligned to the bottom of its form, with panels of given
// widths; the last panel reaches the right edge. It is painted whole after
// every change of its size: the system's bar repaints only what a size
// change uncovers, which left a copy of the size grip at every width a drag
// passed through.
#pragma once

#include "Control.h"

#include <string>
#include <vector>

namespace fw {

class FW_API TStatusBar : public TControl {
public:
    explicit TStatusBar(TComponent* owner);

    int PanelCount() const { return static_cast<int>(panels.size()); }
    void AddPanel(int panelWidth, const std::string& text = std::string());
    const std::string& PanelText(int index) const;
    void SetPanelText(int index, const std::string& text);
    bool SizeGrip() const { return sizeGrip; }
    void SetSizeGrip(bool value) { sizeGrip = value; }

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void Resized() override;
    bool CtlColor(HDC, LRESULT&) override { return false; }

private:
    struct TPanelInfo {
        int Width;
        std::string Text;
    };
    void UpdateParts();
    const TPanelInfo& Panel(int index) const;
    std::vector<TPanelInfo> panels;
    bool sizeGrip = true;
};

} // namespace fw
