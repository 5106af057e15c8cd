// Shared pieces of the text-buffer tests: a handler that records the
// notifications, a fence that counts its calls, a look at CText's private
// state, and helpers for texts and expected failures.
#pragma once

#include "TextModel.h"

#include "editor-control/text/CText.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Inkwell {

// Read-only view of CText's internals for the tests.
class CTextTestAccess {
public:
    explicit CTextTestAccess(const CText& t) : t(t) {}
    int EditedLine() const { return t.editedLine; }
    bool Dirty() const { return t.lineBufferDirty; }
    bool SizeUnknown() const { return t.editedLine >= 0 && t.lineBufferSize < 0; }
    int Capacity() const { return t.capacity; }
    int LineCapacity() const { return t.lineCapacity; }
    int LineBufferCapacity() const { return t.lineBufferCapacity; }
    int StoredSize() const { return t.size; }
    const wchar_t* Stored() const { return t.buffer.get(); }
    // The stored text as it is, stale edited line included.
    std::wstring StoredText() const { return std::wstring(t.buffer.get(), t.size); }
    // Units of the line buffer before the edited line's first unit.
    int LineFront() const { return t.lineFront; }
    // Every unit of the line buffer outside the edited line is a space: the
    // room in front of it and everything from its end on.
    bool LineBufferTailIsSpaces() const {
        if (t.editedLine < 0)
            return true;
        int from = t.lineFront + t.GetLineBufferSize();
        for (int i = 0; i < t.lineBufferCapacity; ++i) {
            if ((i < t.lineFront || i >= from) && t.lineBuffer[i] != L' ')
                return false;
        }
        return true;
    }

private:
    const CText& t;
};

namespace Test {

inline tlib::TString T(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

inline std::wstring W(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.length);
}

// The text as a reader of the source sees it; checks the block rules.
std::wstring ReadAll(CText& text, int* blocks = nullptr);

// Records the notifications. With a text set it also reads the text in both
// calls, as the editing engine does: the range about to change (which may
// write the edited line back) and, after the change, what lies between start
// and newEnd.
class CRecordingHandler : public ITextEventHandler {
public:
    CText* text = nullptr;
    std::vector<SEvent> events;
    std::wstring removed;   // the range read at TextChangeStart
    std::wstring inserted;  // the range read at TextChanged (when newEnd >= start)
    bool readWhole = false; // also asks for the whole buffer at TextChangeStart
    std::wstring whole;

    void TextChangeStart(CTextLocation start, CTextLocation end) override {
        events.push_back(SEvent{true, start, end, CTextLocation()});
        if (text) {
            removed = W(text->CopyRange(start, end, nullptr));
            if (readWhole)
                whole = std::wstring(text->GetBuffer(), text->GetTextSize());
        }
    }
    void TextChanged(CTextLocation start, CTextLocation oldEnd, CTextLocation newEnd) override {
        events.push_back(SEvent{false, start, oldEnd, newEnd});
        if (text && start <= newEnd)
            inserted = W(text->CopyRange(start, newEnd, nullptr));
    }
    void Clear() {
        events.clear();
        removed.clear();
        inserted.clear();
        whole.clear();
    }
};

class CCountingFence : public ITextFence {
public:
    int calls = 0;
    void BeforeStoredTextChange() override { ++calls; }
};

} // namespace Test
} // namespace Inkwell

// Expects statement to throw fw::Exception with exactly the given text.
#define EXPECT_FW_THROW(statement, text)                                                           \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no exception from " #statement;                                      \
        } catch (const fw::Exception& e) {                                                         \
            EXPECT_EQ(e.Message(), std::string(text)) << #statement;                               \
        }                                                                                          \
    } while (0)
