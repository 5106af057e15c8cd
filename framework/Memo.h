// A multi-line edit box; lines are separated by "\r\n" in Text. Enter types
// a new line. Without Border it shows no sunken edge (a read-only text laid
// out like a label). With WordWrap (the default) its vertical scroll bar
// shows only while the lines do not fit, and is then kept by the memo itself
// (the system's edit box would show a disabled bar, two arrows without a
// track, for a text of two lines); without WordWrap it has both bars.
#pragma once

#include "Edit.h"

namespace fw {

class FW_API TMemo : public TEdit {
public:
    explicit TMemo(TComponent* owner);

    bool WordWrap() const { return wordWrap; }
    void SetWordWrap(bool value) { wordWrap = value; }
    bool Border() const { return border; }
    void SetBorder(bool value);
    void SetText(const std::string& value) override;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void Resized() override;
    void FontChanged() override;

private:
    void UpdateScrollBar();
    bool wordWrap = true;
    bool border = true;
    bool updatingBar = false;
};

} // namespace fw
