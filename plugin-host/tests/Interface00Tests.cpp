// Interface 0.0 with a real C test plug-in: the 14 functions on small
// documents, what code page 1252 can carry, buffers that stay valid, and
// errors out of Activate.
#include "InterfaceFixture.h"

#include "plugin-host/interfaces/CPluginInterface_0_0.h"

#include <cstring>

namespace {

// The exact warning the host must raise when a document holds characters code page 1252 cannot
// carry, or NUL characters. WhatCodePage1252Carries compares whole warning lists against it, so
// the host's wording and this text must match character for character.
const char* const refusal =
    "This plug-in can only work on text in the Windows-1252 character set, and this document "
    "contains other characters or NUL characters. The plug-in was not run; the document is "
    "unchanged.";

} // namespace

// Keeps one started c00 instance for the whole test, so the enable state and the plug-in's own
// state carry over from one Run, and one loop case, to the next.
class Interface00Test : public InterfaceTest {
public:
    // Runs the plug-in once on `document` with `body` as its Activate.
    uint8_t Run(CDocument* document, std::function<int(CInkEdit_0_0*)> body) {
        // Replaces the hook on every Run so only the current body answers the test plug-in. The
        // body's int result goes back as the hook's result, which is how
        // BlockLeftOpenFailsButAnErrorIsOnlyShown hands back qbBeginModify.
        hookScript = [body](const SQbTestCall& call) { return body(call.edit); };
        // The library is started only on the first Run; later runs reuse it.
        if (!plugin)
            plugin = Start(L"c00");
        // Returns PLUGIN_DONE or PLUGIN_FAILED, which is what the tests compare.
        return plugin->MenuCommand(document);
    }
    CPluginInstance* plugin = nullptr;
};

TEST_F(Interface00Test, TextAndLengthsOfSmallDocuments) {
    // Each case pairs a document with what the 0.0 calls must report. TextLength leaves out the
    // final newline, so "abc\n" gives 3 and "\n\nxy\n" gives 4, while the empty document still has
    // one line of length 0.
    struct SCase {
        const wchar_t* text;
        int textLength, numLines, lineLength0;
        const char* bytes;
        const char* line0;
    } cases[] = {
        {L"abc\n", 3, 1, 3, "abc\n", "abc"},
        {L"", 0, 1, 0, "", ""},
        {L"\n\nxy\n", 4, 3, 0, "\n\nxy\n", ""},
    };
    for (const SCase& test : cases) {
        CDocument* document = NewDocument(test.text);
        // Starting at -1 makes a body that never ran fail every comparison, instead of matching a
        // zero case.
        int textLength = -1, numLines = -1, lineLength0 = -1;
        std::string bytes, line0;
        ASSERT_EQ(PLUGIN_DONE, Run(document, [&](CInkEdit_0_0* edit) {
                      textLength = edit->TextLength();
                      numLines = edit->NumLines();
                      lineLength0 = edit->LineLength(0);
                      const char* text = edit->Text();
                      // Copies exactly as many bytes as the expected text holds, e.g. 5 for
                      // "\n\nxy\n" and 0 for the empty document, so the comparison also covers the
                      // trailing newline past TextLength.
                      bytes.assign(text, std::strlen(test.bytes));
                      // The line is copied into a std::string before FreeLine releases the buffer
                      // that Line returned.
                      line0 = edit->Line(0);
                      edit->FreeLine();
                      return 0;
                  }));
        EXPECT_EQ(test.textLength, textLength);
        EXPECT_EQ(test.numLines, numLines);
        EXPECT_EQ(test.lineLength0, lineLength0);
        EXPECT_EQ(test.bytes, bytes);
        EXPECT_EQ(test.line0, line0);
    }
    // None of the reads in any case may disable the plug-in.
    EXPECT_TRUE(plugin->IsEnabled());
}

TEST_F(Interface00Test, EditsAndTheirBounds) {
    // All cases start from "abc\n", where TextLength is 3. Insert at 3 appends before the newline,
    // while 4 is refused. RemoveLength(0, 3) leaves "\n", but RemoveLength(1, 3) runs past the
    // end, and 2 plus INT_MAX would overflow. Remove(0, 1) takes two characters and leaves "c\n",
    // so its end index is inclusive and Remove(0, 3) is refused. A refused edit leaves the text
    // unchanged and records exactly one error.
    struct SCase {
        const char* name;
        std::function<void(CInkEdit_0_0*)> edit;
        const wchar_t* text;
        const char* error;
    } cases[] = {
        {"append", [](CInkEdit_0_0* e) { e->Insert("Z", e->TextLength()); }, L"abcZ\n", nullptr},
        {"past end", [](CInkEdit_0_0* e) { e->Insert("Z", e->TextLength() + 1); }, L"abc\n",
         "Insert() - Invalid arguments"},
        {"negative index", [](CInkEdit_0_0* e) { e->Insert("Z", -1); }, L"abc\n",
         "Insert() - Invalid arguments"},
        {"null text", [](CInkEdit_0_0* e) { e->Insert(nullptr, 0); }, L"abc\n",
         "Insert() - Invalid arguments"},
        {"remove all", [](CInkEdit_0_0* e) { e->RemoveLength(0, e->TextLength()); }, L"\n",
         nullptr},
        {"remove length past end", [](CInkEdit_0_0* e) { e->RemoveLength(1, e->TextLength()); },
         L"abc\n", "RemoveLength() - Invalid arguments"},
        {"remove length overflow", [](CInkEdit_0_0* e) { e->RemoveLength(2, 0x7FFFFFFF); },
         L"abc\n", "RemoveLength() - Invalid arguments"},
        {"remove negative length", [](CInkEdit_0_0* e) { e->RemoveLength(1, -1); }, L"abc\n",
         "RemoveLength() - Invalid arguments"},
        {"remove range", [](CInkEdit_0_0* e) { e->Remove(0, 1); }, L"c\n", nullptr},
        {"remove to text length", [](CInkEdit_0_0* e) { e->Remove(0, e->TextLength()); }, L"abc\n",
         "Remove() - Invalid arguments"},
        {"remove reversed", [](CInkEdit_0_0* e) { e->Remove(2, 1); }, L"abc\n",
         "Remove() - Invalid arguments"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        CDocument* document = NewDocument(L"abc\n");
        // The fixture's error list outlives each run, so it is emptied per case and only this
        // case's messages are compared.
        access.errors.clear();
        EXPECT_EQ(PLUGIN_DONE, Run(document, [&](CInkEdit_0_0* edit) {
                      test.edit(edit);
                      return 0;
                  }));
        EXPECT_EQ(test.text, Text(document));
        if (test.error) {
            EXPECT_EQ(std::vector<std::string>{test.error}, access.errors);
        } else {
            EXPECT_TRUE(access.errors.empty());
        }
        EXPECT_TRUE(plugin->IsEnabled()) << "a 0.0 error is shown, not a failure";
    }
}

TEST_F(Interface00Test, WhatCodePage1252Carries) {
    struct SCase {
        std::wstring text;
        bool carried;
        std::string bytes;
    } cases[] = {
        {L"plain\n", true, "plain\n"},
        {L"\u00e9\u20ac\n", true, "\xe9\x80\n"},
        {L"\u0081\u008d\u008f\u0090\u009d\n", true, "\x81\x8d\x8f\x90\x9d\n"},
        {L"\u03a9\n", false, ""},
        {L"\u0100\n", false, ""},
        {L"\U0001F600\n", false, ""},
        {std::wstring(L"a\0b\n", 4), false, ""},
    };
    for (const SCase& test : cases) {
        CDocument* document = NewDocument(test.text);
        // Clearing undo first means GetCanUndo below can only be true if this run changed the
        // document.
        Editor(document)->ClearUndoBuffers();
        // With the hook log also emptied, an empty Log("c00") after a refusal shows the plug-in
        // was never entered.
        access.warnings.clear();
        hookLog.clear();
        std::string seen;
        EXPECT_EQ(PLUGIN_DONE, Run(document, [&](CInkEdit_0_0* edit) {
                      // TextLength plus one also takes the final newline, matching the expected
                      // bytes, e.g. 6 bytes for "plain\n".
                      seen.assign(edit->Text(), static_cast<size_t>(edit->TextLength() + 1));
                      // Round trip: the line written back byte for byte.
                      std::string line = edit->Line(0);
                      // Removing the line and inserting the same bytes makes the host convert them
                      // back. The final text equals the original only if each carried character
                      // survives both directions.
                      edit->RemoveLength(0, static_cast<int>(line.size()));
                      edit->Insert(line.c_str(), 0);
                      return 0;
                  }));
        // Carried texts must reach the plug-in as the listed bytes and come back unchanged without
        // a warning. Refused texts give one refusal, no plug-in call, no change, no change flag
        // and no undo step.
        if (test.carried) {
            EXPECT_EQ(test.bytes, seen);
            EXPECT_EQ(test.text, Text(document));
            EXPECT_TRUE(access.warnings.empty());
        } else {
            EXPECT_EQ(std::vector<std::string>{refusal}, access.warnings);
            EXPECT_TRUE(Log("c00").empty()) << "no plug-in code ran";
            EXPECT_EQ(test.text, Text(document));
            EXPECT_FALSE(Editor(document)->GetTextChanged());
            EXPECT_FALSE(Editor(document)->GetCanUndo());
        }
    }
    EXPECT_TRUE(plugin->IsEnabled());
}

TEST_F(Interface00Test, ReadsAfterEditsAreFreshAndOldBuffersStayValid) {
    // Linesift's command-line sequence: read, remove line 0, read again,
    // sort what is left, write it back.
    CDocument* document = NewDocument(L"cmd\nb\na\n");
    std::string first, second, line;
    const char* firstBuffer = nullptr;
    ASSERT_EQ(PLUGIN_DONE, Run(document, [&](CInkEdit_0_0* edit) {
                  // This pointer is kept across both edits below and read again after them.
                  firstBuffer = edit->Text();
                  first.assign(firstBuffer, static_cast<size_t>(edit->TextLength() + 1));
                  const char* held = edit->Line(0);
                  // LineLength(0) + 1 = 4 removes "cmd\n" together with its newline; held was
                  // taken before this edit and is copied after it.
                  edit->RemoveLength(0, edit->LineLength(0) + 1);
                  line = held; // still valid until FreeLine
                  edit->FreeLine();
                  const char* now = edit->Text();
                  second.assign(now, static_cast<size_t>(edit->TextLength() + 1));
                  // The first copy is still readable after the edit.
                  first += std::string(firstBuffer, 3);
                  // Emptying the text keeps the final newline, as the "remove all" case showed, so
                  // inserting "a\nb" gives "a\nb\n".
                  edit->RemoveLength(0, edit->TextLength());
                  edit->Insert("a\nb", 0);
                  return 0;
              }));
    // first holds the 8 bytes read before any edit, plus the 3 bytes read again from firstBuffer
    // afterwards.
    EXPECT_EQ("cmd\nb\na\ncmd", first);
    EXPECT_EQ("cmd", line);
    EXPECT_EQ("b\na\n", second);
    EXPECT_EQ(L"a\nb\n", Text(document));
}

TEST_F(Interface00Test, BlockLeftOpenFailsButAnErrorIsOnlyShown) {
    CDocument* document = NewDocument(L"abc\n");
    // An error after BeginModify: the block is closed, the text shown, the
    // plug-in stays enabled.
    EXPECT_EQ(PLUGIN_DONE, Run(document, [&](CInkEdit_0_0* edit) {
                  edit->BeginModify();
                  edit->Insert("x", 0);
                  // Remove(-1, 0) is invalid while the block that BeginModify opened is still
                  // open. The run still ends PLUGIN_DONE with the error recorded, and the host
                  // closes the block.
                  edit->Remove(-1, 0);
                  return 0;
              }));
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
    EXPECT_EQ(std::vector<std::string>{"Remove() - Invalid arguments"}, access.errors);
    EXPECT_TRUE(plugin->IsEnabled());
    // A block simply left open disables the plug-in.
    EXPECT_EQ(PLUGIN_FAILED, Run(document, [&](CInkEdit_0_0*) { return int(qbBeginModify); }));
    // The host closes the left-open block even though the run failed.
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
    EXPECT_FALSE(plugin->IsEnabled());
}

// arch00 starts, so Start returns an instance, but its first command fails. The instance then
// reports invalid reason 5, the same code the non-binding fixtures report in the binding test.
TEST_F(Interface00Test, WithoutActivateTheLibraryIsInvalid) {
    CDocument* document = NewDocument(L"abc\n");
    CPluginInstance* zero = Start(L"arch00");
    ASSERT_NE(nullptr, zero);
    EXPECT_EQ(PLUGIN_FAILED, zero->MenuCommand(document));
    EXPECT_EQ(5u, zero->GetInvalidReason());
}
