// The save state: one save at a time, and every way out of a save ends it.
#include "app/textfile/CTextFormatFilter.h"
#include "app/textfile/tests/SaveFakes.h"

#include <gtest/gtest.h>

using namespace tftest;

namespace {

// mirror records each value passed to OnSavingDocumentChanged, so its last entry is what the
// pipeline last reported as the saving document.
struct PipelineFixture {
    CFakeDocument document;
    CFakePlugins plugins;
    CMessages messages;
    CSavePipeline pipeline{&plugins, messages};
    std::vector<ISaveDocument*> mirror;

    // Set before any BeginSave, so the first change of the saving document is recorded.
    PipelineFixture() {
        pipeline.OnSavingDocumentChanged = [this](ISaveDocument* d) { mirror.push_back(d); };
    }
    // Checks each piece of state a save sets up is back at rest; it needs at least one mirror
    // entry, so it only applies once a save has begun.
    void ExpectIdle(const char* where) {
        EXPECT_FALSE(pipeline.IsSaving()) << where;
        EXPECT_EQ(pipeline.GetTextFormatFilter(), nullptr) << where;
        EXPECT_EQ(pipeline.GetSaveHandlerCount(), 0) << where;
        EXPECT_FALSE(document.watchSuspended) << where;
        EXPECT_EQ(document.blocks, 0) << where;
        ASSERT_FALSE(mirror.empty()) << where;
        EXPECT_EQ(mirror.back(), nullptr) << where;
    }
};

} // namespace

TEST(CSavePipeline, ASaveBlocksSuspendsAndEndsCleanly) {
    PipelineFixture f;
    // One plug-in stage; the pipeline appends its text-format filter, which makes two handlers.
    f.plugins.stages.push_back([] { return new CPluginStage(Plugin(1), CPluginStage::None); });
    {
        CSaveScope scope = f.pipeline.BeginSave(&f.document, SSaveFormat());
        EXPECT_TRUE(f.pipeline.IsSaving());
        EXPECT_EQ(f.pipeline.GetSavingDocument(), &f.document);
        EXPECT_EQ(f.mirror.back(), &f.document);
        EXPECT_TRUE(f.document.watchSuspended);
        EXPECT_EQ(f.document.blocks, 1);
        ASSERT_EQ(f.pipeline.GetSaveHandlerCount(), 2);
        EXPECT_EQ(f.pipeline.GetSaveHandler(1), f.pipeline.GetTextFormatFilter()); // always last
        CFakeDocument other;
        try {
            // A second save while one runs throws, and must leave the other document unblocked.
            f.pipeline.BeginSave(&other, SSaveFormat());
            ADD_FAILURE();
        } catch (const fw::Exception& e) {
            EXPECT_EQ(e.Message(), "Document already saving");
        }
        EXPECT_EQ(other.blocks, 0);
        // The scope is ended here, so its destruction at the brace must not end the save again;
        // endings has exactly one entry.
        scope.End(false);
        EXPECT_FALSE(scope.IsOpen());
    }
    f.ExpectIdle("after success");
    EXPECT_EQ(f.document.endings, std::vector<bool>{false});
    EXPECT_TRUE(f.messages.warnings.empty());
    // Outside a save, adding a handler throws.
    CPluginStage stray(Plugin(9), CPluginStage::None);
    EXPECT_THROW(f.pipeline.AddSaveHandler(&stray), fw::Exception);
}

// Every way out of a save, every exception type: afterwards the state is
// idle, the watch resumed, the editor unblocked, and the next save works.
TEST(CSavePipeline, EveryExitEndsTheSave) {
    // Unwound is a throw from the test body while the scope is still open, so only the scope's
    // destructor can end the save.
    enum EWhere { DocumentBegin, Collect, Refusal, HandlerEnd, DocumentEnd, Unwound };
    const EThrow kinds[] = {EThrow::TException, EThrow::Framework, EThrow::BadAlloc, EThrow::Int};
    for (EWhere where : {DocumentBegin, Collect, Refusal, HandlerEnd, DocumentEnd, Unwound}) {
        for (EThrow kind : kinds) {
            SCOPED_TRACE("where " + std::to_string(where) + " kind " +
                         std::to_string(static_cast<int>(kind)));
            PipelineFixture f;
            // Captures where and kind by reference; the factory runs inside BeginSave in this same
            // iteration.
            f.plugins.stages.push_back([&] {
                return new CPluginStage(
                    Plugin(1), where == HandlerEnd ? CPluginStage::EndThrows : CPluginStage::None,
                    kind);
            });
            f.plugins.stages.push_back(
                [] { return new CPluginStage(Plugin(2), CPluginStage::None); });
            if (where == DocumentBegin)
                f.document.throwInBegin = kind;
            if (where == Collect)
                f.plugins.throwInCollect = kind;
            if (where == Refusal)
                f.plugins.refuse = true;
            if (where == DocumentEnd)
                f.document.throwInEnd = kind;
            int deletedBefore = CPluginStage::deleted;
            bool threw = false;
            try {
                // With Unwound, End is never reached; with HandlerEnd or DocumentEnd, End(true)
                // itself throws.
                CSaveScope scope = f.pipeline.BeginSave(&f.document, SSaveFormat());
                if (where == Unwound)
                    ThrowAs(kind);
                scope.End(true);
            } catch (...) {
                threw = true;
            }
            EXPECT_TRUE(threw);
            f.ExpectIdle("after the fault");
            // Only faults after the handlers were collected have stages to free: both stages are
            // deleted and the document sees one failed ending.
            bool collected = where == HandlerEnd || where == DocumentEnd || where == Unwound;
            if (collected) {
                EXPECT_EQ(CPluginStage::deleted - deletedBefore, 2);
                EXPECT_EQ(f.document.endings, std::vector<bool>{true});
            }
            // A stage whose End throws has its plug-in disabled with the same warning a failed End
            // gives.
            if (where == HandlerEnd) {
                EXPECT_EQ(f.plugins.disabledPlugins, std::vector<CPluginInstance*>{Plugin(1)});
                EXPECT_EQ(f.messages.warnings,
                          std::vector<std::string>{
                              "A plug-in has caused an error and will be disabled."});
            }
            // The next save runs.
            f.document.throwInBegin = f.document.throwInEnd = EThrow::None;
            f.plugins.throwInCollect = EThrow::None;
            f.plugins.refuse = false;
            // With no stages the next save holds only the filter, so the count is one.
            f.plugins.stages.clear();
            CSaveScope next = f.pipeline.BeginSave(&f.document, SSaveFormat());
            EXPECT_EQ(f.pipeline.GetSaveHandlerCount(), 1);
            next.End(false);
            f.ExpectIdle("after the next save");
        }
    }
}

// The plug-ins are asked before the save begins: a refusal leaves no save
// state behind (nothing mirrored, no block, the watch never suspended, no
// handler collected), while a save already running is refused with its
// own text before the plug-ins are asked at all.
TEST(CSavePipeline, ARefusalBeforeTheSaveStartsNothing) {
    PipelineFixture f;
    // CheckBeforeSave now throws a CSaveRefusal.
    f.plugins.refuseBefore = true;
    f.plugins.stages.push_back([] { return new CPluginStage(Plugin(1), CPluginStage::None); });
    EXPECT_THROW(f.pipeline.BeginSave(&f.document, SSaveFormat()), CSaveRefusal);
    EXPECT_EQ(f.plugins.checks, 1);
    EXPECT_EQ(f.plugins.collects, 0);
    // No save state was set up, so nothing was reported to the mirror.
    EXPECT_TRUE(f.mirror.empty()) << "the saving document never changed";
    EXPECT_EQ(f.document.blocks, 0);
    EXPECT_FALSE(f.document.watchSuspended);
    EXPECT_TRUE(f.document.endings.empty());
    EXPECT_FALSE(f.pipeline.IsSaving());

    f.plugins.refuseBefore = false;
    CSaveScope scope = f.pipeline.BeginSave(&f.document, SSaveFormat());
    EXPECT_EQ(f.plugins.collects, 1);
    // Refusal turned back on while the save runs: a second BeginSave must fail as already saving,
    // not as refused.
    f.plugins.refuseBefore = true;
    CFakeDocument other;
    try {
        f.pipeline.BeginSave(&other, SSaveFormat());
        ADD_FAILURE();
    } catch (const CSaveRefusal&) {
        ADD_FAILURE() << "a running save is refused with its own text";
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "Document already saving");
    }
    // Two checks come from the refused save and the started one; the third attempt never reached
    // the plug-ins.
    EXPECT_EQ(f.plugins.checks, 2);
    scope.End(false);
    f.ExpectIdle("after the save");
}

TEST(CSavePipeline, FailedHandlersArePluginsDisabledOnce) {
    PipelineFixture f;
    // A change reported at collection makes BeginSave notify the plug-ins once and warn.
    f.plugins.changed = true;
    CPluginStage* failing = nullptr;
    f.plugins.stages.push_back(
        [&] { return failing = new CPluginStage(Plugin(1), CPluginStage::Result); });
    f.plugins.stages.push_back([] { return new CPluginStage(Plugin(2), CPluginStage::EndFails); });
    CSaveScope scope = f.pipeline.BeginSave(&f.document, SSaveFormat());
    EXPECT_EQ(f.plugins.notified, 1);
    ASSERT_EQ(f.messages.warnings.size(), 1u);
    EXPECT_EQ(f.messages.warnings[0],
              "A plug-in has changed or is invalid. The document may not have saved correctly.");
    // The text-format filter cannot be removed.
    EXPECT_THROW(f.pipeline.RemoveSaveHandler(f.pipeline.GetTextFormatFilter()), fw::Exception);
    // Three handlers become two; Plugin(1) is disabled through this removal and Plugin(2) through
    // its failed End, each once.
    f.pipeline.RemoveSaveHandler(failing);
    EXPECT_EQ(f.pipeline.GetSaveHandlerCount(), 2);
    scope.End(true); // a failed End disables, and does not throw
    EXPECT_EQ(f.plugins.disabledPlugins, (std::vector<CPluginInstance*>{Plugin(1), Plugin(2)}));
    EXPECT_EQ(f.messages.warnings.back(), "A plug-in has caused an error and will be disabled.");
    f.ExpectIdle("after");
}

TEST(CSavePipeline, WithoutAPluginHost) {
    CFakeDocument document;
    CMessages messages;
    // With no plug-in host, BeginSave still builds the filter from the given format.
    CSavePipeline pipeline(nullptr, messages);
    SSaveFormat format;
    format.encoding = ceUtf16BE;
    format.newline = nlMac;
    format.finalNewline = false;
    CSaveScope scope = pipeline.BeginSave(&document, format);
    ASSERT_NE(pipeline.GetTextFormatFilter(), nullptr);
    EXPECT_EQ(pipeline.GetTextFormatFilter()->GetEncoding(), ceUtf16BE);
    EXPECT_EQ(pipeline.GetTextFormatFilter()->GetNewline(), nlMac);
    EXPECT_FALSE(pipeline.GetTextFormatFilter()->GetFinalNewline());
    // BeginSave with a null document throws.
    EXPECT_THROW(pipeline.BeginSave(nullptr, format), fw::Exception);
}
