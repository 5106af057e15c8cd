// Fakes for the save state: a document, the plug-in side, the boxes, and
// plug-in stages that fail in chosen ways.
#pragma once

#include "app/textfile/CSavePipeline.h"
#include "app/textfile/CSaveRefusal.h"
#include "app/textfile/DocumentSave.h"
#include "base/CTextReader.h"
#include "base/TException.h"
#include "framework/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace tftest {

// Where a fake throws.
enum class EThrow { None, TException, Framework, BadAlloc, Int };

// Throws one of four unrelated types so a test can check that cleanup runs whatever is thrown,
// including a plain int that no std::exception handler catches; None returns without throwing.
inline void ThrowAs(EThrow kind) {
    switch (kind) {
    case EThrow::None:
        return;
    case EThrow::TException:
        throw tlib::TException(L"injected");
    case EThrow::Framework:
        throw fw::Exception("injected");
    case EThrow::BadAlloc:
        throw std::bad_alloc();
    case EThrow::Int:
        throw 42;
    }
}

// BeginSave throws before it sets watchSuspended, so a throw there leaves the watch untouched;
// EndSave clears the flag and records the failed flag before it throws, so endings lists every
// ending, a throwing one included.
class CFakeDocument : public ISaveDocument {
public:
    void BeginSave() override {
        ThrowAs(throwInBegin);
        watchSuspended = true;
    }
    void EndSave(bool failed) override {
        watchSuspended = false;
        endings.push_back(failed);
        ThrowAs(throwInEnd);
    }
    // A counter rather than a flag, so an unbalanced block or unblock shows up as a nonzero count.
    void BlockEditing() override { blocks++; }
    void UnblockEditing() override { blocks--; }

    EThrow throwInBegin = EThrow::None, throwInEnd = EThrow::None;
    bool watchSuspended = false;
    int blocks = 0;
    std::vector<bool> endings;
};

// Warnings and save-failure texts are kept in separate lists, so a test can tell which box a
// message reached.
class CMessages : public ISaveMessages, public ISaveFailureBox {
public:
    void Warn(const std::string& text) override { warnings.push_back(text); }
    void ShowSaveFailure(const std::string& text) override { failures.push_back(text); }
    std::vector<std::string> warnings, failures;
};

// A plug-in's save stage: copies its input through a CTextReader, and can
// fail, throw, drop the final LF or write a lone surrogate.
class CPluginStage : public ISaveHandler {
public:
    enum EFault { None, Result, Throws, NoFinalLf, LoneSurrogate, EndFails, EndThrows };
    // kind picks what Throws and EndThrows throw; the other faults ignore it.
    CPluginStage(CPluginInstance* plugin, EFault fault, EThrow kind = EThrow::Framework)
        : plugin(plugin), fault(fault), kind(kind) {}
    // deleted is shared by every instance; tests compare it before and after a save to count the
    // stages the pipeline freed.
    ~CPluginStage() override { deleted++; }
    CPluginInstance* GetPlugin() override { return plugin; }
    // Returns true only for EndFails; EndThrows throws after the failed flag is recorded.
    bool End(bool failed) override {
        ended.push_back(failed);
        if (fault == EndThrows)
            ThrowAs(kind);
        return fault == EndFails;
    }
    // Result reports failure without reading and Throws throws before reading; otherwise one
    // reader is kept across calls and reset on each later call, so it reads what the source holds
    // now.
    bool Process(Flow::ISource* source, Flow::ISink* sink) override {
        if (fault == Result)
            return true;
        if (fault == Throws)
            ThrowAs(kind);
        if (!reader)
            reader.reset(new Flow::CTextReader(source));
        else
            reader->Reset();
        std::wstring out;
        while (reader->HasData()) {
            uint32_t c = reader->NextChar();
            // Characters above the 16-bit range become a UTF-16 surrogate pair, e.g. 0x1F600 gives
            // 0xD83D then 0xDE00.
            if (c >= 0x10000) {
                out += static_cast<wchar_t>(0xD800 | ((c - 0x10000) >> 10));
                out += static_cast<wchar_t>(0xDC00 | (c & 0x3FF));
            } else {
                out += static_cast<wchar_t>(c);
            }
        }
        // Puts a high surrogate before the last unit, e.g. "ab\n" becomes a, b, 0xD800, LF, so the
        // surrogate is followed by a non-surrogate.
        if (fault == LoneSurrogate && !out.empty())
            out.insert(out.size() - 1, 1, wchar_t(0xD800));
        // The LF is dropped only on the call that finds the source drained, which is the call
        // writing the end of the text.
        if (fault == NoFinalLf && !source->HasData() && !out.empty() && out.back() == L'\n')
            out.pop_back();
        // The sink takes bytes, two per unit.
        if (!out.empty())
            sink->WriteData(out.data(), static_cast<uint32_t>(out.size() * 2));
        // false reports success; only Result makes Process return true.
        return false;
    }
    CPluginInstance* plugin;
    EFault fault;
    EThrow kind;
    std::unique_ptr<Flow::CTextReader> reader;
    std::vector<bool> ended;
    static inline int deleted = 0;
};

class CFakePlugins : public ISavePlugins {
public:
    // A refusal here is thrown before the pipeline collects any handler.
    void CheckBeforeSave(ISaveDocument*) override {
        checks++;
        if (refuseBefore)
            throw CSaveRefusal("A plug-in is still busy.");
    }
    // An injected throw comes first, then the refusal, so neither adds a stage; otherwise each
    // factory makes a fresh stage for this save, and returning changed as true makes the pipeline
    // notify the plug-ins and warn.
    bool GetSaveHandlers(ISaveDocument*, CSavePipeline& pipeline) override {
        collects++;
        ThrowAs(throwInCollect);
        if (refuse)
            throw CSaveRefusal("The plug-in is busy.");
        for (auto& make : stages)
            pipeline.AddSaveHandler(make());
        return changed;
    }
    void DisablePlugin(CPluginInstance* plugin) override { disabledPlugins.push_back(plugin); }
    void NotifyPluginsChanged() override { notified++; }

    // Factories rather than stages, so every save gets new stage objects and their deletion can be
    // counted.
    std::vector<std::function<ISaveHandler*()>> stages;
    std::vector<CPluginInstance*> disabledPlugins;
    EThrow throwInCollect = EThrow::None;
    bool refuse = false;
    bool refuseBefore = false;
    int checks = 0;
    int collects = 0;
    bool changed = false;
    int notified = 0;
};

// Distinct plug-in identities; never dereferenced.
inline CPluginInstance* Plugin(int n) {
    // Only compared for identity.
    return reinterpret_cast<CPluginInstance*>(static_cast<uintptr_t>(0x1000 + n * 16));
}

} // namespace tftest
