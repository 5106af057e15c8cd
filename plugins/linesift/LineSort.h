// Linesift's logic over 8-bit text, apart from the host record: the command
// line, splitting into lines, sorting and joining.
//
// Lines are compared as unsigned bytes, a line that is a prefix of another
// first. Text holding NUL is never sorted (the host could not take it back),
// so equal lines are identical bytes and any correct sort gives the same
// output. Sorting is O(n log n) and never recurses deeply.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Linesift {

struct SCommandLine {
    char command = 0; // the byte after "*-", 0 when the text has no command line
    std::string path; // for "f": line 0 from its fifth byte on
};

struct SLine {
    const char* data;
    size_t length;
};

// text holds length bytes: the lines separated by LF, without the final LF.
SCommandLine ParseCommandLine(const char* text, size_t length);
bool ContainsNul(const char* text, size_t length);
std::vector<SLine> SplitLines(const char* text, size_t length);
void SortLines(std::vector<SLine>& lines);
// The same with a fixed number of partitions per depth before std::sort
// finishes a range (negative: twice what a balanced split needs); for tests.
void SortLines(std::vector<SLine>& lines, int partitionsPerDepth);
// The lines separated by LF, without a final LF.
std::string JoinLines(const std::vector<SLine>& lines);
std::string SortText(const char* text, size_t length);

} // namespace Linesift
