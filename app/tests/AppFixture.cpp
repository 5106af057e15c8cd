/*
 * Sets up and tears down a full application for each window test. SetUp gives each test its own
 * registry key and installs a message-box handler that records every box and answers from a queue.
 * It then creates App and the two forms that take objects from it. TearDown closes the remaining
 * documents without prompts, shuts App down, checks that nothing still points at it and deletes
 * the key. Helpers run an action from a thread timer inside modal loops, find this process's
 * dialog windows, open documents and type characters.
 */
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/plugins/AppPlugins.h"
#include "app/StartUp.h"
#include "app/logic/CRegistryOptions.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Registry.h"

#include <cstdlib>

void AppTest::SetUp() {
    // The static counter together with the process id keeps keys apart across tests in one run and
    // across runs in parallel processes.
    static int run = 0;
    key = "Software\\QuillboxAppTests\\" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(run++);
    // This is set before the application object is made, so the key is in the environment when App
    // starts.
    _putenv(("QB_REGISTRY_KEY=" + key).c_str());
    // Every box is recorded, then onBox runs (it can, for example, inspect state while the box is
    // up). The answer is the next queued one, or IDOK when the queue is empty.
    fw::Application().SetMessageBoxHandler(
        [this](const std::wstring& text, const std::wstring& caption, UINT flags) {
            boxes.push_back(SBox{qb::WideToAnsiString(qb::ToTString(text)),
                                 qb::WideToAnsiString(qb::ToTString(caption)), flags});
            if (onBox)
                onBox();
            int answer = IDOK;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        });
    App = new CQBApp(GetModuleHandleW(nullptr));
    fw::Application().CreateForm(WelcomeForm);
    // The plug-in manager window takes references to App's handler and environment, so it can only
    // be created after App.
    fw::Application().CreateForm(PluginManagerForm, *App->GetPluginHandler(),
                                 *App->GetPluginEnvironment());
    App->ClearRecentDocuments();
}

void AppTest::TearDown() {
    CancelLater();
    onBox = nullptr;
    answers.clear();
    // Whatever is still open closes without questions.
    for (int guard = 0; guard < 50 && App->GetDocuments()._GetCount() > 0; ++guard) {
        CDocument* document = App->GetDocuments()[0];
        // A save left in progress is ended first, so the close is not held back by it.
        if (document->IsSaving())
            App->EndSave(true);
        document->Form->SkipSavePrompt = true;
        document->Form->Close();
        Pump(1);
    }
    App->ClearRecentDocuments();
    App->Shutdown();
    delete App;
    App = nullptr;
    // Nothing of the deleted application object may stay reachable: an
    // activation in the next test would otherwise call into freed memory.
    EXPECT_FALSE(fw::Application().OnActivate);
    // Pending messages are handled before the forms are destroyed, so none reaches a destroyed
    // form.
    fw::Application().ProcessMessages();
    fw::Application().DestroyForms();
    WelcomeForm = nullptr;
    PluginManagerForm = nullptr;
    fw::Application().SetMessageBoxHandler(nullptr);
    qb::SetHandoffReceiver(nullptr);
    // Removes the whole per-test key together with all its subkeys.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}

namespace {
// Matches a visible window of this process with the standard dialog class "#32770". Returning
// FALSE stops the enumeration at the first match.
BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        wcscmp(name, L"#32770") == 0) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

HWND OpenDialogWindow() {
    HWND found = nullptr;
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

namespace {
std::function<void()> LaterAction;
UINT_PTR LaterTimer = 0;
// The timer is killed first, so each action fires at most once. An id that differs from LaterTimer
// belongs to a replaced or cancelled action and is ignored.
void CALLBACK RunLaterAction(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (id != LaterTimer)
        return;
    LaterTimer = 0;
    // The action is moved out before it runs, so it can call RunLater itself to schedule the next
    // step, as the open-dialog shot does.
    std::function<void()> action = std::move(LaterAction);
    LaterAction = nullptr;
    if (action)
        action();
}
} // namespace

void AppTest::RunLater(std::function<void()> action) {
    CancelLater();
    LaterAction = std::move(action);
    // A thread timer with no window: its 50 ms tick is delivered by any message loop on this
    // thread, modal ones included.
    LaterTimer = SetTimer(nullptr, 0, 50, RunLaterAction);
}

void AppTest::CancelLater() {
    if (LaterTimer)
        KillTimer(nullptr, LaterTimer);
    LaterTimer = 0;
    LaterAction = nullptr;
}

CDocument* AppTest::NewDocument() {
    CDocument* document = App->NewDocument();
    document->Form->Show();
    return document;
}

CDocument* AppTest::Open(const std::wstring& path) {
    // A path containing ':' is taken as absolute; any other name is resolved inside the test
    // folder.
    std::wstring full = path.find(L':') == std::wstring::npos ? folder.PathOf(path) : path;
    bool cancelled = false;
    // A true result from OpenDocument means failure, and a cancelled open gives null as well.
    if (App->OpenDocument(qb::ToTString(full), cancelled, 0, 0, 0, 0) || cancelled)
        return nullptr;
    return App->FindDocument(qb::ToTString(full));
}

std::vector<std::string> AppTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const SBox& box : boxes)
        texts.push_back(box.Text);
    return texts;
}

void AppTest::Type(TForm1* form, const std::wstring& text) {
    for (wchar_t c : text)
        SendMessageW(form->Inkwell->Handle(), WM_CHAR, c, 1);
    Pump();
}
