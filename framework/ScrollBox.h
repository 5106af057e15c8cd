// A box whose children scroll vertically: the scroll range follows the
// lowest child, and the wheel and the scroll bar move all children. The bar
// shows only while the children reach below the box; its coming and going
// changes the client width (OnResize runs).
#pragma once

#include "CustomControl.h"

namespace fw {

class FW_API TScrollBox : public TCustomControl {
public:
    explicit TScrollBox(TComponent* owner);

    int VertScrollPosition() const { return position; }
    void ScrollTo(int value);

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Resized() override;
    void ChildBoundsChanged(TControl* child) override;

private:
    void UpdateRange();
    int ContentHeight() const;
    int position = 0;
    bool scrolling = false;
};

} // namespace fw
