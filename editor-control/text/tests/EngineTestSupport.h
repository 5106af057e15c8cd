// Fakes and a fixture for the editing engine's tests: a recording IInkEdit,
// a clipboard in memory, and an engine over a text with a fixed 8 x 16 cell
// and the real frame renderer.
#pragma once

#include "editor-control/text/CCellMetrics.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/IClipboard.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "editor-control/view/frames/IInkEdit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace InkwellTest {

using Inkwell::CTextLocation;

class FakeInkEdit : public Inkwell::IInkEdit {
public:
    struct SCursorMove {
        int y, ip, x;
    };
    std::vector<SCursorMove> cursorMoves;
    int changedNotifications = 0;
    std::vector<std::pair<bool, bool>> undoStates;
    bool clipboardFails = false;
    int clipboardOpens = 0;
    bool modifyBlock = false;
    int searches = 0, gotoToggles = 0;
    Inkwell::INKEditMode mode = Inkwell::INKEditMode_Edit;
    Inkwell::CText* text = nullptr;
    Inkwell::CTextEditor* editor = nullptr;
    Inkwell::CTextRenderer* textRenderer = nullptr;

    void NotifyCursorMove(int y, int ip, int x) override { cursorMoves.push_back({y, ip, x}); }
    void NotifyChangedChange() override { ++changedNotifications; }
    void NotifyEditModeChange(Inkwell::INKEditMode) override {}
    void NotifyUndoStateChange(bool u, bool r) override { undoStates.push_back({u, r}); }
    void ToggleGotoLineMode() override { ++gotoToggles; }
    int GetGotoLine() override { return 0; }
    void SetGotoLine(int) override {}
    bool OpenClipboard() override {
        ++clipboardOpens;
        return clipboardFails;
    }
    void EnableSearch() override { ++searches; }
    void EnableSearch(bool) override { ++searches; }
    void DisableSearch() override {}
    unsigned int SetTimer(unsigned int, unsigned int) override { return 1; }
    void KillTimer(unsigned int) override {}
    bool IsModifyBlock() override { return modifyBlock; }
    unsigned int GetColor() override { return 0; }
    void SetCursor(int) override {}
    bool QueryComponentState() override { return true; }
    Inkwell::CRenderer* GetRenderer() override { return nullptr; }
    Inkwell::CTextEditor* GetTextEditor() override { return editor; }
    Inkwell::CTextRenderer* GetTextRenderer() override { return textRenderer; }
    Inkwell::CTextSearch* GetTextSearch() override { return nullptr; }
    Inkwell::CText* GetText() override { return text; }
    Inkwell::INKEditMode GetEditMode() override { return mode; }
};

class FakeClipboard : public Inkwell::IClipboard {
public:
    bool hasText = false;
    std::wstring content; // the raw units, as another program put them
    bool outOfMemory = false;
    int closes = 0;
    int memoryReports = 0;
    int closesAtLastReport = -1; // the user is told only after Close

    bool HasUnicodeText() override { return hasText; }
    bool GetUnicodeText(std::wstring& t) override {
        if (!hasText)
            return false;
        size_t n = content.find(L'\0');
        t = content.substr(0, n);
        return true;
    }
    bool SetUnicodeText(const wchar_t* units, size_t count) override {
        if (outOfMemory)
            return false;
        content.assign(units, count);
        hasText = true;
        return true;
    }
    void Close() override { ++closes; }
    void ReportCopyOutOfMemory() override {
        ++memoryReports;
        closesAtLastReport = closes;
    }
};

std::wstring W(const tlib::TString& s);
tlib::TString T(const std::wstring& s);
// count lines of the text "line", each ending in a newline.
std::wstring ManyLines(int count);

// An engine over a text, as the controller sets it up.
class Engine {
public:
    explicit Engine(const std::wstring& initial = L"", int columns = 80, int rows = 25);
    ~Engine();

    Inkwell::CTextEditor& ed() { return *editor; }
    Inkwell::CText& text() { return *buffer; }
    std::wstring Text();
    // Runs f inside one operation, as the controller wraps programmatic edits.
    template <class F> void Op(F f, char kind = 0) {
        editor->BeginOperation(kind);
        try {
            f();
        } catch (...) {
            editor->EndOperation();
            throw;
        }
        editor->EndOperation();
    }
    // Cursor at an insert point.
    void At(int ip, int line) { editor->MoveCursorToIP(ip, line, false); }
    void Select(int ip1, int line1, int ip2, int line2);
    CTextLocation Cursor() { return CTextLocation(editor->GetCursorIP(), editor->GetCursorY()); }

    FakeInkEdit control;
    FakeClipboard clipboard;
    Inkwell::CTextRenderer renderer;

private:
    std::unique_ptr<Inkwell::CTextEditor> editor;
    std::unique_ptr<Inkwell::CText> buffer;
};

// Turns the engine's cell cache off for its scope: conversions walk the
// lines, as the oracle for what the cache gives.
class WalkCells {
public:
    WalkCells();
    ~WalkCells();
    WalkCells(const WalkCells&) = delete;
    WalkCells& operator=(const WalkCells&) = delete;
};

// Expects every conversion between insert points and cells on line (and
// hit-testing there, when the line is in view) to give with the engine's cell
// cache what the walks over the line give without it.
void ExpectCellsAsWalked(Inkwell::CTextEditor& editor, Inkwell::CText& text, int line);

// Every test of the engine uses the fixed cell.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { Inkwell::CCellMetrics::SetForTesting(8, 16); }
};

} // namespace InkwellTest
