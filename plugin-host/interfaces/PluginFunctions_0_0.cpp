// The 14 host functions of interface 0.0 and the state of the Activate
// call in progress (see CPluginInterface_0_0.h).
#include "plugin-host/interfaces/PluginFunctions_0_0.h"

#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/Text1252.h"

#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"

#include <algorithm>
#include <cstring>

namespace {

// Points at the state of the Activate call in progress. CActivateScope_0_0 sets it and puts the
// previous value back, so nested scopes unwind in order; it is null outside any call.
SActivateState_0_0* current = nullptr;

// Each host function calls this first, so a call made outside Activate throws with that function's
// name in the message.
SActivateState_0_0& State(const char* function) {
    if (!current)
        throw fw::Exception(std::string(function) + "() - No plug-in call in progress");
    return *current;
}

// The text changed: the cached copy no longer holds it.
void Changed(SActivateState_0_0& state) {
    // Each editing function calls this, so the next Text() converts afresh. The earlier buffer
    // stays owned by state.buffers and is not freed here.
    state.text = nullptr;
}

// With any lines present, one unit is subtracted: for example, a text length of 6 over 2 lines
// gives 5. An editor with no lines gives its full length.
int32_t TextLengthOf(JInkwell* editor) {
    return editor->GetTextLength() - (editor->GetNumLines() != 0 ? 1 : 0);
}

const char* __cdecl Text() {
    return HostBoundary<const char*>([] {
        SActivateState_0_0& state = State("Text");
        if (!state.text) {
            int length = state.editor->GetTextLength();
            // A length of 0 still allocates one byte, so the plug-in gets a non-null pointer. The
            // buffer is listed before the conversion, so it stays owned even if the conversion
            // throws.
            char* buffer = new char[length ? length : 1];
            state.buffers.emplace_back(buffer);
            if (length && WideCharToMultiByte(1252, 0, state.editor->GetText(), length, buffer,
                                              length, nullptr, nullptr) != length)
                throw fw::Exception("WideCharToMultiByte() failed");
            state.text = buffer;
        }
        return static_cast<const char*>(state.text);
    });
}

int32_t __cdecl TextLength() {
    return HostBoundary<int32_t>([] { return TextLengthOf(State("TextLength").editor); });
}

char* __cdecl Line(int32_t line) {
    return HostBoundary<char*>([&] {
        SActivateState_0_0& state = State("Line");
        tlib::TString text;
        if (!(line == 0 && state.editor->GetNumLines() == 0))
            text = state.editor->GetLine(line);
        int units = static_cast<int>(text.length);
        int size = 0;
        if (units > 0) {
            // The first conversion only measures and the second fills. For "abc", size is 3, the
            // buffer is 4 bytes, and the zero goes at index 3.
            size =
                WideCharToMultiByte(1252, 0, text.GetData(), units, nullptr, 0, nullptr, nullptr);
            if (size <= 0)
                throw fw::Exception(
                    "CPluginFunctions_0_0::Line() - WideCharToMultiByte() failed (0)");
        }
        char* buffer = new char[size + 1];
        // The line stays held in state.lines until FreeLine drops it.
        state.lines.emplace_back(buffer);
        if (units > 0 && WideCharToMultiByte(1252, 0, text.GetData(), units, buffer, size, nullptr,
                                             nullptr) != size)
            throw fw::Exception("CPluginFunctions_0_0::Line() - WideCharToMultiByte() failed (1)");
        buffer[size] = '\0';
        return buffer;
    });
}

void __cdecl FreeLine() {
    HostBoundary<void>([] {
        SActivateState_0_0& state = State("FreeLine");
        // The most recent line still held.
        if (!state.lines.empty())
            state.lines.pop_back();
    });
}

int32_t __cdecl LineLength(int32_t line) {
    return HostBoundary<int32_t>([&] {
        JInkwell* editor = State("LineLength").editor;
        if (line == 0 && editor->GetNumLines() == 0)
            return 0;
        return editor->GetLineLength(line);
    });
}

int32_t __cdecl NumLines() {
    return HostBoundary<int32_t>(
        [] { return std::max(1, State("NumLines").editor->GetNumLines()); });
}

void __cdecl Insert(const char* text, int32_t index) {
    HostBoundary<void>([&] {
        SActivateState_0_0& state = State("Insert");
        // The index may equal the length, which inserts at the end: a length of 5 accepts 0 to 5.
        if (!text || index < 0 || index > TextLengthOf(state.editor))
            throw fw::Exception("Insert() - Invalid arguments");
        state.editor->Insert(index, From1252(text, "Insert()"));
        Changed(state);
    });
}

void __cdecl Remove(int32_t start, int32_t end) {
    HostBoundary<void>([&] {
        SActivateState_0_0& state = State("Remove");
        int32_t length = TextLengthOf(state.editor);
        // Both ends must lie below the length: with a length of 5, start 1 and end 4 pass, while
        // end 5 throws.
        if (start < 0 || end < start || start >= length || end >= length)
            throw fw::Exception("Remove() - Invalid arguments");
        state.editor->Remove(start, end);
        Changed(state);
    });
}

void __cdecl RemoveLength(int32_t index, int32_t length) {
    HostBoundary<void>([&] {
        SActivateState_0_0& state = State("RemoveLength");
        // The sum is taken in 64 bits, so an index of 2147483647 with a length of 1 is rejected
        // instead of wrapping.
        if (index < 0 || length < 0 ||
            static_cast<int64_t>(index) + length > TextLengthOf(state.editor))
            throw fw::Exception("RemoveLength() - Invalid arguments");
        state.editor->RemoveLength(index, length);
        Changed(state);
    });
}

void __cdecl BeginModify() {
    HostBoundary<void>([] { State("BeginModify").editor->BeginModify(); });
}

void __cdecl EndModify() {
    HostBoundary<void>([] {
        SActivateState_0_0& state = State("EndModify");
        state.editor->EndModify();
        Changed(state);
    });
}

void __cdecl Write(const char* text, bool select) {
    HostBoundary<void>([&] {
        SActivateState_0_0& state = State("Write");
        state.editor->Write(From1252(text, "Write()"), select);
        Changed(state);
    });
}

int32_t __cdecl BufferPos(int32_t line, int32_t column) {
    return HostBoundary<int32_t>(
        [&] { return State("BufferPos").editor->BufferPos(line, column); });
}

int32_t __cdecl LineFromPos(int32_t index) {
    return HostBoundary<int32_t>([&] { return State("LineFromPos").editor->LineFromPos(index); });
}

// The initialisation is positional, so this order must follow the member order of CInkEdit_0_0.
const CInkEdit_0_0 functions = {Text,      TextLength, Line,      FreeLine,     LineLength,
                                NumLines,  Insert,     Remove,    RemoveLength, BeginModify,
                                EndModify, Write,      BufferPos, LineFromPos};

} // namespace

const CInkEdit_0_0& PluginFunctionTable_0_0() {
    return functions;
}

// The previous pointer is kept so that an Activate nested inside another restores the outer call's
// state when it ends.
CActivateScope_0_0::CActivateScope_0_0(SActivateState_0_0& state) : saved(current) {
    current = &state;
}

CActivateScope_0_0::~CActivateScope_0_0() {
    current = saved;
}
