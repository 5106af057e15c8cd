// The fixture of the window tests: a real application object, the welcome
// window as the framework's main form and the test's own registry key.
// Message boxes are answered by a script and recorded; documents left open
// are closed without questions after each test.
#pragma once

#include "app/CDocument.h"
#include "app/CQBApp.h"
#include "app/forms/TForm1.h"
#include "app/forms/TWelcomeForm.h"
#include "app/logic/CRecentDocument.h"
#include "base/CFaultyFileApi.h"
#include "framework/MenuItem.h"
#include "framework/Application.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// An HDROP as the shell builds it: DROPFILES, then the wide names, each
// ended by a NUL and the list by another. The receiver of WM_DROPFILES owns it.
inline HGLOBAL DropOf(const std::vector<std::wstring>& paths) {
    std::wstring names;
    for (const std::wstring& path : paths)
        names += path + L'\0';
    names += L'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return memory;
}

// The system's open (or save) dialog of this process while it is up.
HWND OpenDialogWindow();

struct SBox {
    std::string Text;
    std::string Caption;
    UINT Flags;
};

// For its life the file calls take names that differ only in letter case
// for one name, as on Windows (under Wine the tests' folders tell letter
// case apart, and another letter case names no file).
class CLetterCaseAsOnWindows {
public:
    CLetterCaseAsOnWindows() : use(windows) {
        windows.SetCaseApart(Codex::CFaultyFileApi::ECase::Alike);
    }

private:
    Codex::CFaultyFileApi windows;
    Codex::CFileApiOverride use;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void Pump(int rounds = 3) { testsupport::Pump(rounds); }
    template <class Pred> static bool PumpUntil(Pred pred, DWORD timeoutMs = 5000) {
        return testsupport::PumpUntil(pred, timeoutMs);
    }

    // Runs action from a timer, inside whatever modal loop runs by then.
    // One action waits at a time: a new one takes the place of one still
    // waiting. An action that refers to locals must not outlive them:
    // CancelLater drops the one still waiting (the end of each test does).
    static void RunLater(std::function<void()> action);
    static void CancelLater();

    CDocument* NewDocument();
    // Opens path (relative names go to the test folder); null when it failed.
    CDocument* Open(const std::wstring& path);
    int DocumentCount() const { return App->GetDocuments()._GetCount(); }
    CDocument* Document(int i) const { return App->GetDocuments()[i]; }
    std::vector<std::string> BoxTexts() const;
    void Type(TForm1* form, const std::wstring& text);

    // The registry key of this test run, the folder of its files.
    std::string key;
    testsupport::CTempFolder folder;
    std::vector<SBox> boxes;
    // Answers for the next boxes, in order; IDOK when empty.
    std::deque<int> answers;
    std::function<void()> onBox;
};
