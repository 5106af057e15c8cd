// The indentation conversions over a document window's editor control.
#pragma once

#include "IndentConversion.h"

class JInkwell;

class CInkwellIndentEditor : public IIndentEditor {
public:
    // Keeps a reference, not a copy, so the control must outlive the adapter.
    explicit CInkwellIndentEditor(JInkwell& editor) : editor(editor) {}

    int GetNumLines() override;
    tlib::TString GetLine(int line) override;
    void ReplaceLines(int line, int count, tlib::TString* lines, int newCount) override;
    void BeginModify() override;
    void EndModify() override;
    int GetCursorLine() override;
    int GetCursorIndex() override;
    void SetCursor(int index, int line) override;

private:
    // Every override in the source file forwards to this control.
    JInkwell& editor;
};
