// Helpers of the text engine's benchmark program (beside the clock, spreads
// and report lines of editor-control/bench/BenchSupport.h): generated documents, the process's
// memory, and the editing engine set up as in the control.
#pragma once

#include "editor-control/bench/BenchSupport.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/ITextEventHandler.h"
#include "editor-control/view/frames/CTextRenderer.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Inkwell {
namespace Bench {

// A generated document: lines of words of 0 to 64 units (33 on average with
// the newline), some indented with tabs, a few ending in spaces, newline
// terminated. Deterministic for a seed.
std::wstring MakeDocument(size_t units, unsigned seed);
// A document of exactly lines lines of generated text.
std::wstring MakeLines(int lines, unsigned seed);
// The same as the text stores it (no line ends with spaces).
std::wstring MakeStoredLines(int lines, unsigned seed);

// Bytes of private memory that the process has committed.
double PrivateBytes();

// A handler that ignores the text's notifications: CText alone.
class CQuietHandler : public ITextEventHandler {
public:
    void TextChangeStart(CTextLocation, CTextLocation) override {}
    void TextChanged(CTextLocation, CTextLocation, CTextLocation) override {}
};

// The editing engine on a copy of doc, without a control: with the frame
// renderer (its frames flushed by the caller) and a view of 100 x 40 cells.
struct SEngine {
    CTextRenderer renderer;
    CTextEditor editor;
    std::unique_ptr<CText> text;

    explicit SEngine(const std::wstring& doc) {
        text.reset(new CText(&editor, doc.data(), static_cast<int>(doc.size()), nullptr));
        editor.Initialise(nullptr, &renderer, false);
        editor.SetText(text.get(), false);
        editor.SetWindowSize(100 * 8, 40 * 16);
    }
    // The text goes before the editor that handles its notifications.
    ~SEngine() { text.reset(); }
};

} // namespace Bench
} // namespace Inkwell
