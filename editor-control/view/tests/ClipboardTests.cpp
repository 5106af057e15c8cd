// The control with the real Windows clipboard: what another program reads
// and gives, the clipboard keys, and the failures. A copy that fails never
// costs the user text (Cut keeps it), never empties the clipboard, and tells
// the user through the application's message box only once the clipboard
// is closed again.
#include "ControlTestSupport.h"

#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/CWin32Clipboard.h"

#include <functional>

using namespace InkwellTest;
using Inkwell::CTextLocation;
using Inkwell::CWin32Clipboard;

namespace {

const wchar_t* const OutOfMemory = L"Not enough memory to perform copy operation.";

// Another program's window, for holding the clipboard and reading it.
class OtherWindow {
public:
    OtherWindow() {
        hwnd = CreateWindowExW(0, L"STATIC", L"other program", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~OtherWindow() { DestroyWindow(hwnd); }
    bool Open() {
        for (int i = 0; i < 40; ++i) {
            if (OpenClipboard(hwnd))
                return true;
            Sleep(25);
        }
        return false;
    }
    void Put(const std::wstring& s) {
        ASSERT_TRUE(Open());
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t));
        wchar_t* p = static_cast<wchar_t*>(GlobalLock(block));
        std::copy(s.c_str(), s.c_str() + s.size() + 1, p);
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    std::wstring Read() {
        if (!Open())
            return L"(clipboard busy)";
        std::wstring s = L"(no text)";
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
            s = static_cast<const wchar_t*>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return s;
    }
    HWND hwnd;
};

// The clipboard's failing system calls.
int allocFailures = 0;
int setDataFailures = 0;
HGLOBAL WINAPI FailingAlloc(UINT flags, SIZE_T bytes) {
    if (allocFailures > 0) {
        --allocFailures;
        return nullptr;
    }
    return GlobalAlloc(flags, bytes);
}
HANDLE WINAPI FailingSetData(UINT format, HANDLE data) {
    if (setDataFailures > 0) {
        --setDataFailures;
        return nullptr;
    }
    return SetClipboardData(format, data);
}
const CWin32Clipboard::SApi failingApi = {&FailingAlloc, &FailingSetData};

class ClipboardTest : public InkwellWindowTest {
protected:
    void SetUp() override {
        InkwellWindowTest::SetUp();
        CWin32Clipboard::SetApiForTesting(&failingApi);
        allocFailures = setDataFailures = 0;
    }
    void TearDown() override {
        CWin32Clipboard::SetApiForTesting(nullptr);
        InkwellWindowTest::TearDown();
    }
    // "alpha beta" with one typed character in the undo history and "beta"
    // selected.
    void Prepare() {
        SetText(L"lpha beta\n");
        Type(L"a");
        ink->SetCursorLocation(CTextLocation(6, 0));
        Key(VK_END, true);
        ASSERT_TRUE(Ed().IsSelectionNonEmpty());
        boxes.clear();
    }
    OtherWindow other;
};

TEST_F(ClipboardTest, FailedCutKeepsTextSelectionAndUndoHistory) {
    const struct {
        const char* name;
        std::function<void()> cut;
    } ways[] = {
        {"Cut", [this] { ink->Cut(); }},
        {"Ctrl+X", [this] { CharMsg(24, false, true); }},
        {"Shift+Delete", [this] { Key(VK_DELETE, true); }},
    };
    enum EFailure { HeldByAnother, NoMemory, Refused };
    const struct {
        const char* name;
        EFailure failure;
        const wchar_t* box;
    } failures[] = {
        {"clipboard held by another window", HeldByAnother, L"Clipboard Error"},
        {"allocation fails", NoMemory, OutOfMemory},
        {"SetClipboardData refuses", Refused, OutOfMemory},
    };
    for (const auto& f : failures) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(f.name) + ", " + way.name);
            Prepare();
            other.Put(L"previous");
            const CTextLocation selStart = Ed().GetSelStartLocation();
            const CTextLocation selEnd = Ed().GetSelEndLocation();
            if (f.failure == HeldByAnother) {
                ASSERT_TRUE(other.Open());
            }
            allocFailures = f.failure == NoMemory ? 1 : 0;
            setDataFailures = f.failure == Refused ? 1 : 0;
            way.cut();
            if (f.failure == HeldByAnother)
                CloseClipboard();
            EXPECT_EQ(Text(), L"alpha beta\n");
            EXPECT_TRUE(Ed().IsSelectionNonEmpty());
            EXPECT_EQ(Ed().GetSelStartLocation(), selStart);
            EXPECT_EQ(Ed().GetSelEndLocation(), selEnd);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, f.box);
            EXPECT_EQ(other.Read(), L"previous");
            // The history still ends with the typing: undoing everything
            // gives the first text, redoing everything the typed one.
            EXPECT_FALSE(ink->GetCanRedo());
            while (ink->GetCanUndo())
                ink->Undo();
            EXPECT_EQ(Text(), L"lpha beta\n");
            while (ink->GetCanRedo())
                ink->Redo();
            EXPECT_EQ(Text(), L"alpha beta\n");
        }
    }
}

TEST_F(ClipboardTest, FailedCopyLeavesThePreviousTextAndTellsWithTheClipboardClosed) {
    const struct {
        const char* name;
        int allocs, setDatas;
    } cases[] = {{"allocation fails", 1, 0}, {"SetClipboardData refuses", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare();
        other.Put(L"previous");
        allocFailures = c.allocs;
        setDataFailures = c.setDatas;
        // While the box is up, another program can open the clipboard.
        bool openDuringBox = false;
        fw::Application().SetMessageBoxHandler(
            [&](const std::wstring& text, const std::wstring& caption, UINT flags) {
                openDuringBox = OpenClipboard(other.hwnd) != 0;
                if (openDuringBox)
                    CloseClipboard();
                boxes.push_back(SBox{text, caption, flags});
                return IDOK;
            });
        CharMsg(3, false, true); // Ctrl+C
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, OutOfMemory);
        EXPECT_EQ(boxes[0].caption, L"Quillbox 0.3");
        EXPECT_TRUE(openDuringBox);
        EXPECT_EQ(other.Read(), L"previous");
        EXPECT_EQ(Text(), L"alpha beta\n");
    }
}

TEST_F(ClipboardTest, ClipboardKeysCopyCutAndPasteWithCrLf) {
    SetText(L"ab\ncd\n");
    ink->SetCursorLocation(CTextLocation(1, 0));
    Key(VK_DOWN, true);
    // Ctrl+Insert copies; another program reads CR LF between the lines.
    Key(VK_INSERT, false, true);
    EXPECT_EQ(other.Read(), L"b\r\nc");
    EXPECT_EQ(Text(), L"ab\ncd\n");

    // Shift+Insert pastes at the cursor and leaves nothing selected.
    other.Put(L"1\r\n2");
    ink->SetCursorLocation(CTextLocation(0, 2));
    Key(VK_INSERT, true);
    EXPECT_EQ(Text(), L"ab\ncd\n1\n2\n");
    EXPECT_FALSE(Ed().IsSelectionNonEmpty());
    EXPECT_EQ(ink->GetCursorY(), 3);
    EXPECT_EQ(ink->GetCursorIP(), 1);

    // Ctrl+Shift+Insert pastes and selects what came in.
    ink->SetCursorLocation(CTextLocation(0, 0));
    Key(VK_INSERT, true, true);
    EXPECT_EQ(Text(), L"1\n2ab\ncd\n1\n2\n");
    EXPECT_TRUE(Ed().IsSelectionNonEmpty());

    // Shift+Delete cuts the selection onto the clipboard.
    Key(VK_DELETE, true);
    EXPECT_EQ(Text(), L"ab\ncd\n1\n2\n");
    EXPECT_EQ(other.Read(), L"1\r\n2");
    EXPECT_TRUE(boxes.empty());
}

} // namespace
