// Interface 0.3: save handlers (indexes, answers, the save's objects), a
// reload's effect on text sources, and the save calls as a use of the
// plug-in and its document.
#include "InterfaceFixture.h"

#include "plugin-host/guard/CPluginCallGuard.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"

#include "base/TArray.h"

#include <map>
#include <set>

// ---------------------------------------------------------------------------
// Saves

TEST_F(InterfaceTest, ThreeSaveHandlersGetTheirIndexesAndOneEnd) {
    // The hook answers qbAnswerThree to the handler query, so each save yields three handlers.
    // Running two whole saves lets the test check that indexes restart at 0 and that each save
    // registers fresh source objects rather than reusing the first save's.
    CDocument* document = NewDocument(L"a\n");
    std::vector<uint32_t> indexes;
    std::vector<uint32_t> sources;
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deGetSaveHandlers))
            return int(qbAnswerThree);
        // Each Process call records its index and source object id, then drains the source into
        // the sink, so three handlers sharing one sink should leave it holding "text" three times.
        if (IsEvent(call, deSaveProcess)) {
            auto* data = static_cast<SSaveProcessData*>(call.data);
            indexes.push_back(data->index);
            sources.push_back(data->source.objectId);
            // Copy the source into the sink, as a filter does.
            const void* bytes;
            uint32_t size;
            // The loop reads until SourceHasData reports nothing left; a chunk of size zero is
            // skipped rather than written as an empty write.
            while (call.functions->SourceHasData(data->source)) {
                call.functions->SourceReadData(data->source, &bytes, &size);
                if (size)
                    call.functions->SinkWriteData(data->sink, bytes, size);
            }
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    // The handlers are deleted after each save, so the second GetSaveHandlers call must build a
    // new set, and its indexes and objects are checked alongside the first set's.
    for (int save = 0; save < 2; save++) {
        tlib::TArray<ISaveHandler*> handlers;
        ASSERT_EQ(PLUGIN_DONE, plugin->GetSaveHandlers(document, handlers));
        ASSERT_EQ(3, handlers._GetCount());
        CBytesSink sink;
        for (int i = 0; i < 3; i++) {
            CBytesSource source(L"text");
            EXPECT_FALSE(handlers[i]->Process(&source, &sink));
        }
        EXPECT_EQ(L"texttexttext", sink.text);
        // End is called on all three handlers, yet the log check below expects only one end event
        // per save: with two saves that is 2 entries, not 6.
        for (int i = 0; i < 3; i++) {
            EXPECT_FALSE(handlers[i]->End(false));
            delete handlers[i];
        }
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 1, 2}), indexes);
    int ends = 0;
    for (const std::string& entry : Log("cpp03"))
        ends += entry == "PluginDocumentEvent:3";
    EXPECT_EQ(2, ends) << "one end per save, from handler 0";
    // Two saves registered two objects per handler: all distinct.
    std::set<uint32_t> distinct(sources.begin(), sources.end());
    // Two saves times three handlers gives six source ids; a set of size 6 means no id was handed
    // out twice.
    EXPECT_EQ(6u, distinct.size());
    EXPECT_TRUE(plugin->IsEnabled());
}

// The cases bracket the accepted range: answers 0, 1 and 64 succeed with that many handlers, while
// 65 fails and yields none.
TEST_F(InterfaceTest, SaveHandlerAnswersAreChecked) {
    CDocument* document = NewDocument(L"a\n");
    struct SCase {
        uint32_t answer;
        uint8_t result;
        int handlers;
    } cases[] = {
        {0, PLUGIN_DONE, 0}, {1, PLUGIN_DONE, 1}, {64, PLUGIN_DONE, 64}, {65, PLUGIN_FAILED, 0}};
    CPluginInstance* plugin = Start(L"c03");
    for (const SCase& test : cases) {
        hookScript = [&](const SQbTestCall& call) {
            if (IsEvent(call, deGetSaveHandlers))
                *static_cast<uint32_t*>(call.data) = test.answer;
            return 0;
        };
        // The plug-in is enabled again before each case, so a failed case cannot leave it off for
        // the next one.
        SetEnabled(plugin, true);
        tlib::TArray<ISaveHandler*> handlers;
        EXPECT_EQ(test.result, plugin->GetSaveHandlers(document, handlers)) << test.answer;
        EXPECT_EQ(test.handlers, handlers._GetCount());
        // The caller owns the handlers it gets back and deletes each one after use.
        for (int i = 0; i < handlers._GetCount(); i++)
            delete handlers[i];
    }
}

// The hook keeps the source handle from Process; once the save has ended and its handler is
// deleted, a menu command uses that handle and must fail with the object-no-longer-valid error.
TEST_F(InterfaceTest, SaveObjectsAreDetachedWhenTheSaveEnds) {
    CDocument* document = NewDocument(L"a\n");
    SObjectHandle kept{};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deGetSaveHandlers))
            *static_cast<uint32_t*>(call.data) = 1;
        if (IsEvent(call, deSaveProcess))
            kept = static_cast<SSaveProcessData*>(call.data)->source;
        if (IsEvent(call, deMenuCommand))
            call.functions->SourceHasData(kept);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    {
        tlib::TArray<ISaveHandler*> handlers;
        ASSERT_EQ(PLUGIN_DONE, plugin->GetSaveHandlers(document, handlers));
        CBytesSource source(L"x");
        CBytesSink sink;
        handlers[0]->Process(&source, &sink);
        handlers[0]->End(false);
        delete handlers[0];
    }
    // A single call on the stale handle makes the whole menu command return PLUGIN_FAILED.
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_EQ("CPluginInterface_0_3::GetSource() - Object no longer valid",
              Handler03().lastCallError);
}

// A reload replaces the document's text: a text source the plug-in kept
// from before reaches nothing, while one of another document still reads.
TEST_F(InterfaceTest, AReloadDetachesTheDocumentsTextSources) {
    // The first pass stores a text source for each document by key; after the reload, read is set
    // and the second pass probes the stored sources instead of asking for new ones.
    CDocument* document = NewDocument(L"a\n");
    CDocument* other = NewDocument(L"b\n");
    std::map<uint32_t, SObjectHandle> kept;
    bool read = false;
    hookScript = [&](const SQbTestCall& call) {
        if (!IsEvent(call, deMenuCommand))
            return 0;
        if (read) {
            call.functions->SourceHasData(kept[call.key]);
        } else {
            SObjectHandle source;
            call.functions->GetTextSource(call.handle, &source);
            kept[call.key] = source;
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(other));
    handler->DocumentReload(document);
    read = true;
    // The other document is checked first, before the call that is expected to fail.
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(other)) << "another document's source still reads";
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_EQ("CPluginInterface_0_3::GetSource() - Object no longer valid",
              Handler03().lastCallError);
}

// A save handler's calls are a use of the plug-in and of the document: a
// nested loop inside them (a box the plug-in shows) can neither call the
// plug-in again nor let another call work on the document.
class SaveHandlerUseTest : public InterfaceTest,
                           public ::testing::WithParamInterface<const wchar_t*> {};

// For both a c03 and a c02 plug-in, each Process and SaveFinished event records two refusals: one
// for entering the same plug-in on another document, and one for any call on the saved document.
TEST_P(SaveHandlerUseTest, TheSaveCallsHoldThePluginAndTheDocument) {
    CDocument* document = NewDocument(L"a\n");
    CDocument* other = NewDocument(L"b\n");
    CPluginInstance* plugin = nullptr;
    std::vector<std::string> seen;
    // A null refusal is shown as "free", so the string is never built from a null pointer.
    auto text = [](const char* refusal) { return std::string(refusal ? refusal : "free"); };
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deGetSaveHandlers))
            *static_cast<uint32_t*>(call.data) = 1;
        if (IsEvent(call, deSaveProcess) || IsEvent(call, deSaveFinished))
            seen.push_back(text(CPluginCallGuard::Refusal(CPluginCallGuard::KeyOf(plugin), other)) +
                           " | " + text(CPluginCallGuard::Refusal(nullptr, document)));
        return 0;
    };
    plugin = Start(GetParam());
    tlib::TArray<ISaveHandler*> handlers;
    ASSERT_EQ(PLUGIN_DONE, plugin->GetSaveHandlers(document, handlers));
    ASSERT_EQ(1, handlers._GetCount());
    CBytesSource source(L"a\n");
    CBytesSink sink;
    EXPECT_FALSE(handlers[0]->Process(&source, &sink));
    EXPECT_FALSE(handlers[0]->End(false));
    delete handlers[0];
    const std::string during = "CPluginCallGuard::Enter() - Plug-in call in progress | "
                               "CPluginCallGuard::Enter() - Document in use by a plug-in";
    // One handler gives one Process and one SaveFinished event, hence two identical entries, both
    // refused while the save runs.
    EXPECT_EQ((std::vector<std::string>{during, during}), seen);
    EXPECT_EQ(nullptr, CPluginCallGuard::Refusal(CPluginCallGuard::KeyOf(plugin), document))
        << "free again after the save";
    EXPECT_TRUE(plugin->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Interfaces, SaveHandlerUseTest, ::testing::Values(L"c03", L"c02"));
