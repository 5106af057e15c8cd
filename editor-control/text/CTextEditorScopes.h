// Brackets of CTextEditor that must close on every path, exceptions
// included: an operation opened by a command, the replay of an undo record,
// and a frame of redraws. Private to the engine's sources.
#pragma once

#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/frames/CTextRenderer.h"

#include <exception>

namespace Inkwell {

// Opens an operation of a kind (unless asked not to) and ends it when the
// scope ends.
class CTextEditor::COperationScope {
public:
    COperationScope(CTextEditor* editor, char kind, bool open = true) : editor(editor) {
        if (open) {
            editor->BeginOperation(kind);
            opened = true;
        }
    }
    ~COperationScope() {
        if (opened && editor->operationOpen) {
            // After a failure the next operation starts a record of its own.
            if (std::uncaught_exceptions() > 0)
                editor->mergeKind = 0;
            editor->EndOperation();
        }
    }
    COperationScope(const COperationScope&) = delete;
    COperationScope& operator=(const COperationScope&) = delete;

private:
    CTextEditor* editor;
    bool opened = false;
};

// Sets the replay flag for the scope.
class CTextEditor::CReplayScope {
public:
    explicit CReplayScope(CTextEditor* editor) : editor(editor) { editor->replaying = true; }
    ~CReplayScope() { editor->replaying = false; }
    CReplayScope(const CReplayScope&) = delete;
    CReplayScope& operator=(const CReplayScope&) = delete;

private:
    CTextEditor* editor;
};

// Gathers the redraws of the scope into one frame of the renderer, when the
// editor has one. A frame left open would refuse every later one, so it is
// ended on every path; while an exception is already on its way, a failure
// to end it is dropped in favour of that exception.
class CTextEditor::CFrameScope {
public:
    explicit CFrameScope(CTextRenderer* renderer)
        : renderer(renderer), uncaught(std::uncaught_exceptions()) {
        if (renderer)
            renderer->DrawFrameStart();
    }
    ~CFrameScope() noexcept(false) {
        if (!renderer)
            return;
        if (std::uncaught_exceptions() == uncaught) {
            renderer->DrawFrameEnd();
            return;
        }
        try {
            renderer->DrawFrameEnd();
        } catch (...) {
        }
    }
    CFrameScope(const CFrameScope&) = delete;
    CFrameScope& operator=(const CFrameScope&) = delete;

private:
    CTextRenderer* renderer;
    int uncaught;
};

} // namespace Inkwell
