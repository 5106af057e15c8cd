// IWindowParts: where the window layout gets the parts of its four areas
// when it is built: each area's input (may be null) and output, and the
// bitmaps. The layout owns what it gets.
//
// CStandardWindowParts gives the control's own outputs and GDI bitmaps and
// no inputs; the controller derives from it to add its inputs, tests give
// fakes.
#pragma once

#include "editor-control/view/frames/IInkEdit.h"

namespace Inkwell {

class CWindowInput;
class CWindowOutput;
class IBitmap;

// The four areas in routing order.
enum class EAreaRole { Margin = 0, Editor = 1, SearchBar = 2, GotoLineBar = 3 };
constexpr int AreaCount = 4;

class IWindowParts {
public:
    virtual CWindowInput* CreateInput(EAreaRole role) = 0;
    virtual CWindowOutput* CreateOutput(EAreaRole role) = 0;
    virtual IBitmap* CreateBitmap() = 0;

protected:
    ~IWindowParts() = default;
};

class CStandardWindowParts : public IWindowParts {
public:
    explicit CStandardWindowParts(IInkEdit* control) : control(control) {}
    virtual ~CStandardWindowParts() = default;
    // No input.
    CWindowInput* CreateInput(EAreaRole role) override;
    // CSideWindowOutput, CEditorWindowOutput, CSearchWindowOutput,
    // CGotoLineWindowOutput.
    CWindowOutput* CreateOutput(EAreaRole role) override;
    // CGdiBitmap.
    IBitmap* CreateBitmap() override;

protected:
    IInkEdit* control;
};

} // namespace Inkwell
