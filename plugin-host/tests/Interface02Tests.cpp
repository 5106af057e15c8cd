// Interface 0.2 with a real C test plug-in: each entry reaches the editor
// through the object it was given, the text cache, strings handed out,
// hostile arguments, what code page 1252 carries, and saves through the
// stream objects.
#include "InterfaceFixture.h"

#include "plugin-host/interfaces/CPluginInterface_0_2.h"

#include "base/TArray.h"

#include <cstring>

namespace {

// Feeds a fixed wide string to a save handler as its input stream. HasData is true until the first
// ReadData, and ReadDataSize is accepted without setting any data.
class CTextSource : public Flow::ISource {
public:
    explicit CTextSource(std::wstring text) : text(std::move(text)) {}
    bool HasData() override { return !done; }
    // The text in one block, then the end.
    bool ReadData(const void** data, uint32_t* bytes) override {
        *data = text.data();
        *bytes = done ? 0 : static_cast<uint32_t>(text.size() * 2);
        // The return is the end flag from before this call: false on the first read, which
        // delivers the text, and true from the second read on.
        bool end = done;
        done = true;
        return end;
    }
    bool ReadDataSize(uint32_t, const void**) override { return true; }
    std::wstring text;
    bool done = false;
};

} // namespace

// Runs the body only for the menu-command event. Every other call into the hook, such as the
// plug-in's document create, gets 0 back.
class Interface02Test : public InterfaceTest {
public:
    uint8_t Run(CDocument* document, std::function<void(const SQbTestCall&)> body) {
        hookScript = [body](const SQbTestCall& call) {
            if (IsEvent(call, deMenuCommand))
                body(call);
            return 0;
        };
        if (!plugin)
            plugin = Start(L"c02");
        return plugin->MenuCommand(document);
    }
    CPluginInstance* plugin = nullptr;
};

TEST_F(Interface02Test, EntriesReachTheEditorThroughTheirObjects) {
    // In these cases objects02[0] goes to edit entries, [1] to document and output entries, and
    // [2] to ui entries. Unlike 0.0, where errors are only shown, each listed error must fail the
    // run, equal lastCallError exactly and disable the instance. PluginError's text, non-ASCII
    // byte included, becomes lastCallError unchanged.
    struct SCase {
        const char* name;
        std::function<void(const SQbTestCall&)> call;
        const wchar_t* text;
        const char* error;
    } cases[] = {
        {"Insert", [](const SQbTestCall& c) { c.table02->document.Insert(c.objects02[1], 0, "X"); },
         L"Xone\ntwo\n", nullptr},
        {"Write through the edit object",
         [](const SQbTestCall& c) { c.table02->edit.Write(c.objects02[0], "W", false); },
         L"Wone\ntwo\n", nullptr},
        {"ReplaceLines",
         [](const SQbTestCall& c) {
             const char* lines[] = {"z"};
             // The expected text shows both lines of the two-line document replaced by the one
             // given line.
             c.table02->document.ReplaceLines(c.objects02[1], 0, 2, lines, 1);
         },
         L"z\n", nullptr},
        {"InsertLoc",
         [](const SQbTestCall& c) {
             SPluginLocation at{1, 1};
             c.table02->document.InsertLoc(c.objects02[1], &at, "\xe9");
         },
         L"one\nt\u00e9wo\n", nullptr},
        {"null text",
         [](const SQbTestCall& c) { c.table02->document.Insert(c.objects02[1], 0, nullptr); },
         L"one\ntwo\n", "CQBDocumentFunctions_0_2::Insert() - Invalid arguments"},
        {"negative count",
         [](const SQbTestCall& c) {
             c.table02->document.InsertLines(c.objects02[1], 0, nullptr, -1);
         },
         L"one\ntwo\n", "CQBDocumentFunctions_0_2::InsertLines() - Invalid arguments"},
        {"unknown plug-in",
         [](const SQbTestCall& c) {
             // Copies of the real object, with an unregistered plug-in id here and an unknown
             // document key below, fail in different lookups, which the two messages tell apart.
             CQBObject_0_2 bogus = *c.objects02[1];
             bogus.pluginId = 99;
             c.table02->document.GetNumLines(&bogus);
         },
         nullptr, "TSlowMap::operator []() - Key does not exist"},
        {"unknown document",
         [](const SQbTestCall& c) {
             CQBObject_0_2 bogus = *c.objects02[1];
             bogus.documentKey = 9999;
             c.table02->document.GetNumLines(&bogus);
         },
         nullptr, "CPluginInterface_0_2::GetDocument() - Invalid document id"},
        {"foreign line freed",
         [](const SQbTestCall& c) {
             // A stack buffer the host never handed out must be refused, and so must the one freed
             // through the ui table.
             char line[] = "x";
             c.table02->document.FreeLine(c.objects02[1], line);
         },
         nullptr, "CQBDocumentFunctions_0_2::FreeLine() - Invalid line"},
        {"foreign string freed",
         [](const SQbTestCall& c) {
             char text[] = "x";
             c.table02->ui.FreeString(c.objects02[2], text);
         },
         nullptr, "CQBUIFunctions_0_2::FreeString() - Invalid string"},
        {"PluginError", [](const SQbTestCall& c) { c.table02->plugin.PluginError("no \xe9"); },
         nullptr, "no \xe9"},
        {"WriteData length 0 outside a save",
         [](const SQbTestCall& c) { c.table02->output.WriteData(c.objects02[1], "", 0); }, nullptr,
         "CPluginInterface_0_2::GetDocument() - Invalid document id"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts its own instance under a name built from the current document count, so
        // a case that disables its instance leaves the next one unaffected.
        plugin = nullptr;
        CDocument* document = NewDocument(L"one\ntwo\n");
        CPluginInstance* p = Start(L"c02", L"P" + std::to_wstring(access.documents.size()));
        plugin = p;
        uint8_t result = Run(document, test.call);
        if (test.error) {
            EXPECT_EQ(PLUGIN_FAILED, result);
            EXPECT_EQ(test.error, Factory02().lastCallError);
            EXPECT_FALSE(p->IsEnabled());
        } else {
            // On an unexpected failure, the recorded call error is printed next to the result.
            EXPECT_EQ(PLUGIN_DONE, result) << Factory02().lastCallError;
            EXPECT_TRUE(p->IsEnabled());
        }
        // Cases without an expected text leave the document unchecked.
        if (test.text) {
            EXPECT_EQ(test.text, Text(document));
        }
    }
}

// Two Text calls with no edit between them return the same pointer. After Insert, the next Text
// and GetLine both show the new content: the 4 bytes "Xab\n" and the line "Xab".
TEST_F(Interface02Test, TextIsCachedWithinACallAndFreshAfterAnEdit) {
    CDocument* document = NewDocument(L"ab\n");
    const char *first = nullptr, *second = nullptr, *third = nullptr;
    std::string after;
    char* line = nullptr;
    ASSERT_EQ(PLUGIN_DONE, Run(document, [&](const SQbTestCall& c) {
                  first = c.table02->document.Text(c.objects02[1]);
                  second = c.table02->document.Text(c.objects02[1]);
                  c.table02->document.Insert(c.objects02[1], 0, "X");
                  third = c.table02->document.Text(c.objects02[1]);
                  after.assign(third, 4);
                  line = c.table02->document.GetLine(c.objects02[1], 0);
                  after += std::string("|") + line;
                  c.table02->document.FreeLine(c.objects02[1], line);
              }));
    EXPECT_EQ(first, second) << "the same buffer twice in one call";
    EXPECT_EQ("Xab\n|Xab", after);
}

TEST_F(Interface02Test, DocumentsThatCodePage1252CannotCarryAreRefused) {
    CDocument* document = NewDocument(L"\u03a9\n");
    bool ran = false;
    // The body is never reached because the document is refused before the menu command.
    EXPECT_EQ(PLUGIN_DONE, Run(document, [&](const SQbTestCall&) { ran = true; }));
    EXPECT_FALSE(ran);
    ASSERT_EQ(1u, access.warnings.size());
    // Only the warning's opening is checked; the refusal leaves the instance enabled.
    EXPECT_EQ(0u,
              access.warnings[0].find("This plug-in can only work on text in the Windows-1252"));
    EXPECT_TRUE(plugin->IsEnabled());
    // No PluginDocumentCreate in the log shows the refusal comes before the plug-in is told of the
    // document.
    std::vector<std::string> log = Log("c02");
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "PluginDocumentCreate"));
}

TEST_F(Interface02Test, SaveStreamsCarryTheTextAndFailuresAreReported) {
    CDocument* document = NewDocument(L"a\n");
    bool failInProcess = false;
    // The hook offers one save handler and, in the save step, copies the input to the output.
    // failInProcess is captured by reference, so each round of the loop below sets it before its
    // save runs.
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deGetSaveHandlers))
            *static_cast<uint32_t*>(call.data) = 1;
        if (IsEvent(call, deSaveProcess)) {
            auto* data = static_cast<SSaveProcessData_0_2*>(call.data);
            // ReadChar returns false while it delivers a byte, so the loop stops at the first
            // true, the end of the input.
            char c;
            // Upper-cases the stream, one byte at a time.
            while (!call.table02->input.ReadChar(data->input, &c))
                call.table02->output.WriteChar(data->output,
                                               c >= 'a' && c <= 'z' ? char(c - 32) : c);
            // Only ASCII a to z are shifted by 32, so the non-ASCII character passes through. The
            // sink therefore receives AB, that character, the newline and then this !.
            call.table02->output.WriteData(data->output, "!", 1);
            // PluginError during the save step turns the result of Process into a failure.
            if (failInProcess)
                call.table02->plugin.PluginError("broken");
        }
        return 0;
    };
    plugin = Start(L"c02");
    // Both rounds use the same instance; the hook log is emptied per round so the event-3 search
    // sees only this round.
    for (bool fail : {false, true}) {
        failInProcess = fail;
        hookLog.clear();
        tlib::TArray<ISaveHandler*> handlers;
        // One handler is expected because the hook reported a count of 1.
        ASSERT_EQ(PLUGIN_DONE, plugin->GetSaveHandlers(document, handlers));
        ASSERT_EQ(1, handlers._GetCount());
        CTextSource source(L"ab\u00e9\n");
        CBytesSink sink;
        // Process and End return true on failure. End is told whether Process failed, and the
        // caller deletes the handler afterwards.
        bool processFailed = handlers[0]->Process(&source, &sink);
        bool endFailed = handlers[0]->End(processFailed);
        delete handlers[0];
        std::vector<std::string> log = Log("c02");
        // PluginDocumentEvent:3 in the log marks the event sent after a good save.
        bool ended = std::find(log.begin(), log.end(), "PluginDocumentEvent:3") != log.end();
        if (!fail) {
            EXPECT_FALSE(processFailed);
            EXPECT_FALSE(endFailed);
            EXPECT_EQ(L"AB\u00e9\n!", sink.text);
            EXPECT_TRUE(ended) << "event 3 after a good save";
        } else {
            EXPECT_TRUE(processFailed) << "a failed event 4 fails the save";
            EXPECT_FALSE(ended) << "no event 3 after a failed save";
        }
    }
}

TEST_F(Interface02Test, ReadCharNeverSubstitutes) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deGetSaveHandlers))
            *static_cast<uint32_t*>(call.data) = 1;
        if (IsEvent(call, deSaveProcess)) {
            auto* data = static_cast<SSaveProcessData_0_2*>(call.data);
            char c;
            while (!call.table02->input.ReadChar(data->input, &c))
                call.table02->output.WriteChar(data->output, c);
        }
        return 0;
    };
    plugin = Start(L"c02");
    tlib::TArray<ISaveHandler*> handlers;
    ASSERT_EQ(PLUGIN_DONE, plugin->GetSaveHandlers(document, handlers));
    // An earlier stage hands over a character code page 1252 lacks.
    CTextSource source(L"x\u03a9y");
    CBytesSink sink;
    // A character the code page lacks fails the save instead of being passed on as a substitute,
    // so no '?' reaches the sink.
    EXPECT_TRUE(handlers[0]->Process(&source, &sink));
    EXPECT_EQ(std::wstring::npos, sink.text.find(L'?'));
    // End is told the process step failed.
    handlers[0]->End(true);
    delete handlers[0];
}
