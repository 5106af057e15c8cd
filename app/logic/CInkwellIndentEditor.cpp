/*
 * Adapts a JInkwell control to IIndentEditor, so the indentation conversions can read lines,
 * replace them, bracket edits and move the cursor through one interface. Each method forwards
 * directly to the control.
 */
#include "CInkwellIndentEditor.h"

#include "editor-control/view/JInkwell.h"

int CInkwellIndentEditor::GetNumLines() {
    return editor.GetNumLines();
}

tlib::TString CInkwellIndentEditor::GetLine(int line) {
    return editor.GetLine(line);
}

void CInkwellIndentEditor::ReplaceLines(int line, int count, tlib::TString* lines, int newCount) {
    editor.ReplaceLines(line, count, lines, newCount);
}

void CInkwellIndentEditor::BeginModify() {
    editor.BeginModify();
}

void CInkwellIndentEditor::EndModify() {
    editor.EndModify();
}

int CInkwellIndentEditor::GetCursorLine() {
    return editor.GetCursorY();
}

int CInkwellIndentEditor::GetCursorIndex() {
    return editor.GetCursorIP();
}

// The index within the line comes first and the line second, the same order CTextLocation takes.
void CInkwellIndentEditor::SetCursor(int index, int line) {
    editor.SetCursorLocation(Inkwell::CTextLocation(index, line));
}
