#include "IndentConversion.h"

#include "framework/Exception.h"

#include <exception>
#include <string>

namespace {

// Characters (code points) of units, a valid surrogate pair counting once.
int CharacterCount(const tlib::TString& line) {
    const wchar_t* u = line.GetData();
    int count = 0;
    for (uint32_t i = 0; i < line.length; ++i, ++count)
        if (u[i] >= 0xD800 && u[i] < 0xDC00 && i + 1 < line.length && u[i + 1] >= 0xDC00 &&
            u[i + 1] < 0xE000)
            ++i;
    return count;
}

tlib::TString FromBuffer(const std::wstring& buffer) {
    return tlib::TString(uint32_t(buffer.size()), buffer.data());
}

// Ends the modify block on every way out; a failure to end it while
// another exception is on its way is dropped in favour of the first.
class CModifyScope {
public:
    explicit CModifyScope(IIndentEditor& editor) : editor(editor) { editor.BeginModify(); }
    ~CModifyScope() noexcept(false) {
        if (std::uncaught_exceptions() > entered) {
            try {
                editor.EndModify();
            } catch (...) {
            }
        } else {
            editor.EndModify();
        }
    }
    CModifyScope(const CModifyScope&) = delete;
    CModifyScope& operator=(const CModifyScope&) = delete;

private:
    IIndentEditor& editor;
    int entered = std::uncaught_exceptions();
};

template <typename TConvertLine> void ConvertDocument(IIndentEditor& editor, TConvertLine convert) {
    CModifyScope block(editor);
    int cursorLine = editor.GetCursorLine();
    int cursorIndex = editor.GetCursorIndex();
    // Park the cursor on its line first: this drops the selection, whose
    // ends would otherwise be pulled to the start of the replaced range.
    editor.SetCursor(cursorIndex < 0 ? 0 : cursorIndex, cursorLine);

    int count = editor.GetNumLines();
    std::vector<tlib::TString> lines(size_t(count > 0 ? count : 0));
    int oldCursorLength = 0, newCursorLength = 0;
    for (int i = 0; i < count; ++i) {
        tlib::TString line = editor.GetLine(i);
        lines[size_t(i)] = convert(line);
        if (i == cursorLine) {
            oldCursorLength = CharacterCount(line);
            newCursorLength = CharacterCount(lines[size_t(i)]);
        }
    }
    if (count > 0)
        editor.ReplaceLines(0, count, lines.data(), count);

    // The cursor keeps its distance from the end of its line.
    int index = 0;
    if (cursorIndex >= 0 && cursorLine < count) {
        index = cursorIndex + newCursorLength - oldCursorLength;
        if (index < 0)
            index = 0;
    }
    editor.SetCursor(index, cursorLine);
}

} // namespace

tlib::TString ConvertLeadingSpacesLine(const tlib::TString& line, int n) {
    const wchar_t* u = line.GetData();
    uint32_t i = 0;
    while (i < line.length && u[i] == L' ')
        ++i;
    uint32_t tabs = i / uint32_t(n);
    uint32_t rest = i % uint32_t(n);
    if (i == line.length)
        rest = 0; // a line of spaces only keeps full groups
    if (tabs == 0 && rest == i)
        return line;
    std::wstring out;
    out.reserve(tabs + rest + (line.length - i));
    out.append(tabs, L'\t');
    out.append(rest, L' ');
    out.append(u + i, line.length - i);
    return FromBuffer(out);
}

tlib::TString ConvertTabsLine(const tlib::TString& line, int n) {
    const wchar_t* u = line.GetData();
    std::wstring out;
    out.reserve(line.length);
    bool any = false;
    for (uint32_t i = 0; i < line.length; ++i) {
        if (u[i] == L'\t') {
            any = true;
            if (n > 0)
                out.append(size_t(n) - out.size() % size_t(n), L' ');
        } else {
            // Units are copied one by one: a surrogate pair stays a pair and
            // counts two units towards L.
            out += u[i];
        }
    }
    return any ? FromBuffer(out) : line;
}

void ConvertLeadingSpaces(IIndentEditor& editor, int spacesPerTab) {
    if (spacesPerTab < 1 || spacesPerTab > MaxSpacesPerTab)
        throw fw::Exception("TForm1::ConvertLeadingSpaces() - Invalid number of spaces per tab");
    ConvertDocument(editor, [spacesPerTab](const tlib::TString& line) {
        return ConvertLeadingSpacesLine(line, spacesPerTab);
    });
}

void ConvertTabsToSpaces(IIndentEditor& editor, int spacesPerTab) {
    if (spacesPerTab < 0 || spacesPerTab > MaxSpacesPerTab)
        throw fw::Exception("TForm1::ConvertTabsToSpaces() - Invalid number of spaces per tab");
    ConvertDocument(editor, [spacesPerTab](const tlib::TString& line) {
        return ConvertTabsLine(line, spacesPerTab);
    });
}
