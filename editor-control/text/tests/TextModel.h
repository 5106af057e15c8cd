// A plain model of the text buffer for the tests: a vector of lines of code
// points, with the rules of the text written out as directly as possible.
// Each edit either fails with the message CText must throw (the model is then
// unchanged) or changes the lines and lists the notifications CText must send.
#pragma once

#include "editor-control/text/CTextLocation.h"

#include <string>
#include <vector>

namespace Inkwell {
namespace Test {

struct SEvent {
    bool start; // TextChangeStart (a, b) or TextChanged (a, b, c)
    CTextLocation a, b, c;

    bool operator==(const SEvent& o) const {
        return start == o.start && a == o.a && b == o.b && (start || c == o.c);
    }
};

std::string Describe(const SEvent& e);
std::string Describe(const std::vector<SEvent>& events);

// UTF-16 <-> code points; the model keeps code points.
std::u32string ToCodePoints(const std::wstring& units, bool* valid = nullptr);
std::wstring ToUnits(const std::u32string& text);

struct SResult {
    std::string error; // empty on success
    std::vector<SEvent> events;
    // What a reader sees between start and newEnd after the change (not for
    // AppendLine, whose newEnd lies before its start).
    std::wstring inserted;
    bool checkInserted = false;
};

class CTextModel {
public:
    CTextModel() = default;
    // Fails (returns false) where CText's constructor throws.
    bool Load(const std::wstring& units, bool* stripped, std::string* error);

    int LineCount() const { return static_cast<int>(lines.size()); }
    // Characters of a line; the end line is empty.
    int Length(int y) const;
    const std::u32string& Line(int y) const;
    std::wstring Text() const;
    int TextLength() const; // characters
    int Index(int x, int y) const;
    // The text between two locations, virtual space read as spaces (CopyRange).
    std::wstring Range(CTextLocation s, CTextLocation e) const;

    SResult Replace(CTextLocation start, CTextLocation end, const std::wstring& text);
    SResult ReplaceLines(int line, int count, const std::vector<std::wstring>* newLines,
                         int newCount);
    SResult InsertChar(int cp, int ip, int line);
    SResult ReplaceChar(int cp, int ip, int line);
    SResult RemoveChar(int ip, int line);

private:
    std::vector<std::u32string> lines;
    static const std::u32string empty;

    std::u32string Whole() const;
    void SetWhole(const std::u32string& text);
    size_t Offset(int x, int y) const; // x within the line
    void AppendLine(int ip, SResult* r);
    bool CheckChar(int cp, int ip, int line, const char* invalid, SResult* r) const;
    // Checks a one-character edit and appends the end line when it is the
    // target; false when there is nothing to do (an error, or a space
    // beyond the line's end).
    bool StartChar(int cp, int ip, int line, const char* invalid, SResult* r);
};

} // namespace Test
} // namespace Inkwell
