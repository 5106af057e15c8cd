// Linesift: the sort order, splitting and joining, the command line, a model
// test against the recursive quicksort it replaces, and the DLL's Activate
// through a fake 0.0 record.
#include "PluginFiles.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/TestFiles.h"

#include "plugins/linesift/LineSort.h"

#include "plugin-host/abi/PluginAbi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Sort(const std::string& text) {
    return Linesift::SortText(text.data(), text.size());
}

TEST(LinesiftSort, ByteOrderTable) {
    struct Case {
        std::string text, sorted;
    } cases[] = {
        {"b\na\nc", "a\nb\nc"},
        {"b\nB\na\nA", "A\nB\na\nb"},
        {"abc\nab\nabd\na", "a\nab\nabc\nabd"},
        {"x\nx\nx", "x\nx\nx"},
        {"\x80z\nz\n\xe9", "z\n\x80z\n\xe9"},
        {"a b\na\rb\na\tb", "a\tb\na\rb\na b"},
        {"only", "only"},
        {"\n\nb\n", "\n\n\nb"},
    };
    // Bytes compare unsigned, so \x80z and \xe9 follow z. TAB (9), CR (13) and space (32) order
    // the a?b lines, and a prefix sorts first. A final LF adds an empty line, so "\n\nb\n" has
    // four lines.
    for (const Case& c : cases)
        EXPECT_EQ(Sort(c.text), c.sorted) << c.text;
}

TEST(LinesiftSort, SplitAndJoin) {
    struct Case {
        std::string text;
        size_t lines;
    } cases[] = {{"", 1}, {"a", 1}, {"a\nb", 2}, {"a\n\nb", 3}, {"\n", 2}, {"\n\n", 3}};
    for (const Case& c : cases) {
        std::vector<Linesift::SLine> lines = Linesift::SplitLines(c.text.data(), c.text.size());
        EXPECT_EQ(lines.size(), c.lines) << c.text;
        EXPECT_EQ(Linesift::JoinLines(lines), c.text) << "no final LF is added";
    }
}

TEST(LinesiftSort, CommandLines) {
    struct Case {
        std::string text;
        char command;
        std::string path;
    } cases[] = {
        {"*-f C:\\out.txt\nb\na", 'f', "C:\\out.txt"},
        {"*-f C:\\out.txt", 'f', "C:\\out.txt"},
        {"*-i\nb", 'i', ""},
        {"*-x\nb\na", 'x', ""},
        {"*-f", 'f', ""},
        {"*-f\nlong line here", 'f', ""},
        {"*-fab", 'f', "b"},
        {"*-", 0, ""},
        {"*", 0, ""},
        {"x*-f a", 0, ""},
        {"-*f a", 0, ""},
    };
    // The command is the byte after a leading "*-", and the path is the rest of the first line
    // from its fifth byte, so "*-fab" gives b. Any other start gives command 0.
    for (const Case& c : cases) {
        Linesift::SCommandLine command = Linesift::ParseCommandLine(c.text.data(), c.text.size());
        EXPECT_EQ(command.command, c.command) << c.text;
        EXPECT_EQ(command.path, c.path) << c.text;
    }
}

// The recursive quicksort over NUL-terminated lines that the plug-in once
// used; shallow enough for small inputs.
int Compare(const char* a, const char* b) {
    return strcmp(a, b); // unsigned per the C standard
}
void QuickSort(std::vector<const char*>& a, int lo, int hi) {
    // The left part is sorted by recursion and the right part by the loop, so only left parts add
    // stack depth.
    while (lo < hi) {
        const char* pivot = a[lo];
        int i = lo, j = hi;
        while (i < j) {
            while (i < j && Compare(a[j], pivot) >= 0)
                j--;
            if (i != j)
                a[i++] = a[j];
            while (i < j && Compare(a[i], pivot) <= 0)
                i++;
            if (i != j)
                a[j--] = a[i];
        }
        // The pivot fills the hole where i and j met. Everything to its left compares no greater,
        // and everything to its right no less.
        a[i] = pivot;
        if (lo < i)
            QuickSort(a, lo, i - 1);
        lo = i + 1;
    }
}
std::string ReferenceSort(const std::string& text) {
    // The added NUL ends the last line. Each LF becomes a NUL and the byte after it starts a line,
    // so k LFs give k + 1 lines, as SplitLines does.
    std::string buffer = text + '\0';
    std::vector<const char*> lines = {&buffer[0]};
    for (size_t i = 0; i < text.size(); i++)
        if (buffer[i] == '\n') {
            buffer[i] = '\0';
            lines.push_back(&buffer[i + 1]);
        }
    QuickSort(lines, 0, static_cast<int>(lines.size()) - 1);
    std::string joined;
    for (size_t i = 0; i < lines.size(); i++)
        joined += (i ? "\n" : "") + std::string(lines[i]);
    return joined;
}

TEST(LinesiftSort, MatchesTheQuicksortByteForByte) {
    const unsigned seed = 6105;
    std::mt19937 random(seed);
    // \x80 and \xff check that bytes above 127 sort after ASCII whatever the signedness of char,
    // while TAB, space and CR sort below letters.
    const char alphabet[] = {'a', 'b', 'A', '\t', ' ', '\r', '\x80', '\xff'};
    for (int round = 0; round < 500; round++) {
        std::vector<std::string> pool;
        // The bound is drawn again at each check, so the pool size varies but always holds at
        // least one line.
        for (int k = 0; k < 1 + static_cast<int>(random() % 6); k++) {
            std::string line;
            for (int n = static_cast<int>(random() % (round % 2 ? 5 : 40)); n > 0; n--)
                line += alphabet[random() % 8];
            pool.push_back(line);
        }
        std::string text;
        for (int n = 1 + static_cast<int>(random() % 200); n > 0; n--)
            text +=
                (text.empty() && n > 0 && random() % 2 ? "" : "\n") + pool[random() % pool.size()];
        std::string expected = ReferenceSort(text);
        ASSERT_EQ(Sort(text), expected) << "seed " << seed << " round " << round;
        // The same with std::sort taking over early, at every depth.
        for (int partitions : {0, 1, 2}) {
            std::vector<Linesift::SLine> lines = Linesift::SplitLines(text.data(), text.size());
            Linesift::SortLines(lines, partitions);
            ASSERT_EQ(Linesift::JoinLines(lines), expected)
                << "seed " << seed << " round " << round << " partitions " << partitions;
        }
    }
}

TEST(LinesiftSort, LargeReverseSortedAndEqualInputs) {
    std::string reverse, equal;
    char buffer[16];
    // Seven zero-padded digits make byte order match numeric order, so the sorted text opens with
    // 0000001 and 0000002.
    for (int i = 200000; i > 0; i--) {
        snprintf(buffer, sizeof buffer, "%07d", i);
        reverse += (i == 200000 ? "" : "\n") + std::string(buffer);
        equal += (i == 200000 ? "" : "\n") + std::string("same line");
    }
    std::string sorted = Sort(reverse);
    EXPECT_EQ(sorted.substr(0, 16), "0000001\n0000002\n");
    EXPECT_EQ(sorted.size(), reverse.size());
    EXPECT_EQ(Sort(equal), equal);
}

// A fake 0.0 host over one document in the editor's model: every line ends
// with LF; Text is a fresh copy after every change.
struct FakeDocument {
    std::string text; // every line followed by LF
    std::vector<std::string> texts;
    int depth = 0, blocks = 0;
};
// The callbacks are plain functions, so they reach the document through this pointer, which is set
// in SetUp and cleared in TearDown.
FakeDocument* doc = nullptr;

int32_t Lines() {
    int32_t n = 0;
    for (char c : doc->text)
        n += c == '\n';
    return n;
}
// [[noreturn]] lets the refusing callbacks that return a value end without a return; each one
// throws with its own name.
[[noreturn]] void Refuse(const char* what) {
    throw std::runtime_error(what);
}
const char* __cdecl Text() {
    // Each call stores a new copy in texts and returns its bytes.
    doc->texts.push_back(doc->text);
    return doc->texts.back().data();
}
int32_t __cdecl TextLength() {
    // The final LF is not part of the text the plug-in sees: "b\na\n" has length 3, and an empty
    // document has length 0.
    return static_cast<int32_t>(doc->text.size()) - (Lines() ? 1 : 0);
}
char* __cdecl Line(int32_t) {
    Refuse("Line");
}
void __cdecl FreeLine() {
    Refuse("FreeLine");
}
int32_t __cdecl LineLength(int32_t line) {
    size_t start = 0;
    for (int i = 0; i < line; i++)
        start = doc->text.find('\n', start) + 1;
    size_t end = doc->text.find('\n', start);
    // The position after the last LF, past every line, has no LF after it and gives 0.
    return end == std::string::npos ? 0 : static_cast<int32_t>(end - start);
}
int32_t __cdecl NumLines() {
    return std::max(1, Lines());
}
void __cdecl Insert(const char* text, int32_t index) {
    if (index < 0 || index > TextLength())
        Refuse("Insert() - Invalid arguments");
    doc->text.insert(static_cast<size_t>(index), text);
    // The text ends with LF again whatever was inserted; inserting "x" into an empty document
    // gives "x\n".
    if (doc->text.empty() || doc->text.back() != '\n')
        doc->text += '\n';
}
void __cdecl Remove(int32_t, int32_t) {
    Refuse("Remove");
}
void __cdecl RemoveLength(int32_t index, int32_t length) {
    // Bounds are checked against TextLength, so the final LF cannot be removed.
    if (index < 0 || length < 0 || index + length > TextLength())
        Refuse("RemoveLength() - Invalid arguments");
    doc->text.erase(static_cast<size_t>(index), static_cast<size_t>(length));
}
void __cdecl BeginModify() {
    doc->depth++;
    doc->blocks++;
}
void __cdecl EndModify() {
    doc->depth--;
}
void __cdecl Write(const char*, bool) {
    Refuse("Write");
}
int32_t __cdecl BufferPos(int32_t, int32_t) {
    Refuse("BufferPos");
}
int32_t __cdecl LineFromPos(int32_t) {
    Refuse("LineFromPos");
}

class LinesiftActivate : public ::testing::Test {
protected:
    HMODULE library = nullptr;
    PFN_Activate activate = nullptr;
    FakeDocument document;
    testsupport::CTempFolder temp;
    std::wstring folder;

    void SetUp() override {
        library = LoadLibraryW(PluginPath(L"Linesift").c_str());
        ASSERT_NE(library, nullptr);
        activate = reinterpret_cast<PFN_Activate>(
            reinterpret_cast<void*>(GetProcAddress(library, "Activate")));
        ASSERT_NE(activate, nullptr);
        doc = &document;
        folder = temp.Path();
    }
    void TearDown() override {
        doc = nullptr;
        FreeLibrary(library);
    }
    // Runs Activate on text; returns the texts of the boxes it showed.
    std::vector<std::wstring> Run(const std::string& text) {
        document.text = text;
        CInkEdit_0_0 record = {Text,      TextLength, Line,      FreeLine,     LineLength,
                               NumLines,  Insert,     Remove,    RemoveLength, BeginModify,
                               EndModify, Write,      BufferPos, LineFromPos};
        // The closer is created before Activate and read after it, so it covers every box Activate
        // shows.
        CBoxCloser closer;
        activate(&record);
        EXPECT_EQ(document.depth, 0) << "modify block left open";
        // Each Activate opens exactly one block, and the count is reset for the next Run in the
        // same test.
        EXPECT_EQ(document.blocks, 1);
        document.blocks = 0;
        return closer.Texts();
    }
};

TEST_F(LinesiftActivate, SortsAndKeepsTheFinalNewline) {
    EXPECT_TRUE(Run("b\na\nc\n").empty());
    EXPECT_EQ(document.text, "a\nb\nc\n");
    Run("only\n");
    EXPECT_EQ(document.text, "only\n");
}

TEST_F(LinesiftActivate, CommandLinesAreRemovedAndLeaveNoFragment) {
    Run("*-x something long\nb\na\n");
    // The whole command line goes, however long it is, and the rest is sorted.
    EXPECT_EQ(document.text, "a\nb\n");
    Run("*-i\nb\na\n");
    // With i, the lines stay in their order, and the document opens with text starting "Linesift
    // ".
    EXPECT_EQ(document.text.substr(0, 9), "Linesift ");
    EXPECT_EQ(document.text.substr(document.text.size() - 5), "\nb\na\n");
}

TEST_F(LinesiftActivate, OutputFileGetsTheSortedLinesWithCrLf) {
    std::wstring path = folder + L"\\sorted.txt";
    std::string narrow(path.begin(), path.end());
    Run("*-f " + narrow + "\nc\na\nb\n");
    EXPECT_EQ(document.text, "a\nb\nc\n");
    // The file gets CRLF between lines and no line end after the last one.
    EXPECT_EQ(testsupport::ReadBytes(path), "a\r\nb\r\nc");
    // One line left: the file receives it.
    Run("*-f " + narrow + "\nlast\n");
    EXPECT_EQ(document.text, "last\n");
    EXPECT_EQ(testsupport::ReadBytes(path), "last");
}

TEST_F(LinesiftActivate, RefusalsLeaveTheDocumentUntouched) {
    // The length 6 keeps the NUL and what follows it; a string built from the literal alone would
    // stop at the NUL.
    std::string withNul("b\na\0c\n", 6);
    EXPECT_EQ(Run(withNul), std::vector<std::wstring>{
                                L"Cannot sort: the document contains a NUL character (code 0)."});
    EXPECT_EQ(document.text, withNul);

    EXPECT_EQ(Run("*-f\nb\na\n"), std::vector<std::wstring>{L"Failed to Open File: \n\n\t"});
    EXPECT_EQ(document.text, "*-f\nb\na\n");

    std::string missing = "*-f " + std::string(folder.begin(), folder.end()) + "\\no\\such\\x.txt";
    EXPECT_EQ(Run(missing + "\nb\na\n"),
              std::vector<std::wstring>{L"Failed to Open File: \n\n\t" +
                                        std::wstring(missing.begin() + 4, missing.end())});
    EXPECT_EQ(document.text, missing + "\nb\na\n");
}

} // namespace
