// The indentation conversions of the Edit menu: leading spaces to tabs and
// tabs to spaces, for one line and for a whole document.
//
// A document conversion is one edit: one modify block, opened once and
// closed on every path (also when reading or writing a line throws), and one
// replacement of all lines, so that one Undo restores the whole document and
// one Redo repeats the conversion, and the time stays linear in the size of
// the document. Every line is written back, changed or not, so the document
// counts as changed. Any selection is dropped first; the cursor stays on its
// line (its place in the line follows the text after it).
#pragma once

#include "base/TString.h"

#include <vector>

// The editor as the conversions see it.
class IIndentEditor {
public:
    virtual ~IIndentEditor() = default;
    virtual int GetNumLines() = 0;
    virtual tlib::TString GetLine(int line) = 0;
    virtual void ReplaceLines(int line, int count, tlib::TString* lines, int newCount) = 0;
    virtual void BeginModify() = 0;
    virtual void EndModify() = 0;
    virtual int GetCursorLine() = 0;
    // The cursor's character index in its line, or -1 when it is not on a
    // character (beyond the line's end, inside a tab).
    virtual int GetCursorIndex() = 0;
    // Moves the cursor and drops any selection.
    virtual void SetCursor(int index, int line) = 0;
};

constexpr int MaxSpacesPerTab = 64;

// Groups of n leading spaces (n >= 1) become tabs. The leading run stops at
// the first unit that is not a space (a tab included); the spaces of an
// unfinished group are kept before the rest of the line, but dropped on a
// line of spaces only.
tlib::TString ConvertLeadingSpacesLine(const tlib::TString& line, int n);

// Every tab becomes n - (L mod n) spaces (n >= 0), L being the length of the
// new line so far in UTF-16 units; with n = 0 tabs are removed.
tlib::TString ConvertTabsLine(const tlib::TString& line, int n);

// The whole-document conversions. An amount outside 1..64 (spaces) or
// 0..64 (tabs) throws fw::Exception before anything is touched.
void ConvertLeadingSpaces(IIndentEditor& editor, int spacesPerTab);
void ConvertTabsToSpaces(IIndentEditor& editor, int spacesPerTab);
