#include "EngineTestSupport.h"

namespace InkwellTest {

std::wstring W(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.length);
}

tlib::TString T(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

Engine::Engine(const std::wstring& initial, int columns, int rows) {
    Inkwell::CCellMetrics::SetForTesting(8, 16);
    editor.reset(new Inkwell::CTextEditor());
    bool stripped = false;
    buffer.reset(new Inkwell::CText(editor.get(), initial.data(), static_cast<int>(initial.size()),
                                    &stripped));
    control.text = buffer.get();
    control.editor = editor.get();
    control.textRenderer = &renderer;
    editor->Initialise(&control, &renderer, stripped);
    editor->SetClipboard(&clipboard);
    editor->SetWindowSize(columns * 8, rows * 16);
    editor->ClearChangedFlags();
}

Engine::~Engine() {
    // The text refers to the engine as its handler: it goes first.
    buffer.reset();
    editor.reset();
}

std::wstring Engine::Text() {
    const wchar_t* p = buffer->GetBuffer();
    return std::wstring(p, static_cast<size_t>(buffer->GetTextSize()));
}

void Engine::Select(int ip1, int line1, int ip2, int line2) {
    editor->MoveCursorToIP(ip1, line1, false);
    editor->MoveCursorToIP(ip2, line2, true);
}

} // namespace InkwellTest
