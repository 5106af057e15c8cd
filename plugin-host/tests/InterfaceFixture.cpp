/*
 * Runs a real plug-in handler and interface factory against a recording fake of the application
 * side. The test plug-ins report each export call to a locked log and get their answers from the
 * current test's script. SetUp gives each test a message-only window whose procedure forwards to
 * the live factory, so messages posted through PostToApp reach the host when the loop dispatches
 * them. Documents are opaque keys mapped to JInkwell controls on a shared off-screen form. SetUp
 * must run before Start, and TearDown takes the handler down before it frees the editors and the
 * factory.
 */
#include "InterfaceFixture.h"

#include "base/CFileSink.h"
#include "framework/Application.h"
#include "framework/Exception.h"

#include <mutex>
#include <new>

// SetUp clears it; QbTestHook appends from any thread and Log reads it, both under hookLogLock.
std::vector<std::string> hookLog;
std::mutex hookLogLock;
// SetUp and TearDown reset it to null, so a script that captures one test's locals does not
// outlive that test.
std::function<int(const SQbTestCall&)> hookScript;

// Workers call it too (event 7): the log is locked.
extern "C" __declspec(dllexport) int __cdecl QbTestHook(const SQbTestCall* call) {
    // An entry looks like "c03:Insert", or "c03:PluginDocumentEvent:7" when the event number is
    // appended.
    std::string entry = std::string(call->plugin) + ":" + call->name;
    if (std::string(call->name) == "PluginDocumentEvent")
        entry += ":" + std::to_string(call->event);
    {
        // The lock covers only the push and the script runs outside it, so a script may call Log,
        // which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(hookLogLock);
        hookLog.push_back(entry);
    }
    // With no script set, every call answers 0.
    return hookScript ? hookScript(*call) : 0;
}

fw::TForm* InterfaceTest::form = nullptr;

namespace {
// Set in SetUp and cleared before the factory is destroyed in TearDown and EndHost, so a message
// that arrives later falls through to DefWindowProcW.
CPluginInterfaceFactory* messageTarget = nullptr;

// Exceptions from the factory are swallowed so that none propagates out through the system's
// dispatch; an unhandled or failing message gets default processing.
LRESULT CALLBACK MessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (messageTarget && messageTarget->HandleMessage(message, wParam, lParam))
            return 0;
    } catch (...) {
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateMessageWindow() {
    // The class is registered once per process, but each test creates and destroys its own window
    // of it.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = MessageProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QbInterfaceTestMessages";
        RegisterClassW(&windowClass);
        registered = true;
    }
    // HWND_MESSAGE makes a message-only window: it is never shown and receives only messages
    // posted or sent to it.
    return CreateWindowW(L"QbInterfaceTestMessages", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Units below 256 pass through unchanged and any other unit becomes '?', so U+00E9 gives byte 0xE9
// and U+20AC gives '?'.
std::string Narrow1252(const tlib::TString& text) {
    std::string result;
    for (uint32_t i = 0; i < text._GetLength(); i++)
        result += static_cast<char>(text.GetData()[i] < 256 ? text.GetData()[i] : '?');
    return result;
}
} // namespace

// Methods that look a document up here throw for any pointer that NewDocument did not register.
CFakeDocumentAccess::SDocument& CFakeDocumentAccess::Find(CDocument* document) {
    auto found = documents.find(document);
    if (found == documents.end())
        throw fw::Exception("CFakeDocumentAccess - Unknown document");
    return found->second;
}

int CFakeDocumentAccess::ShowMessageBox(CDocument* document, const tlib::TString& text,
                                        uint32_t flags) {
    // Called only for its check: an unknown document throws before anything is recorded.
    Find(document);
    // Records the text and the flags, e.g. "Hello|1" for text Hello with flags 1.
    boxes.push_back(Narrow1252(text) + "|" + std::to_string(flags));
    boxDocuments.push_back(document);
    // Runs while the box would be up, standing in for the nested message loop of a real box.
    if (duringBox)
        duringBox();
    return boxAnswer;
}

bool CFakeDocumentAccess::IsMenuItemChecked(CDocument*, CPluginInstance*,
                                            const tlib::TString& item) {
    // The state is kept per item name only and is shared across documents and plug-ins; operator[]
    // inserts an unknown item, which reads false.
    return checked[item.GetData()];
}

void CFakeDocumentAccess::SetMenuItemChecked(CDocument*, CPluginInstance*,
                                             const tlib::TString& item, bool state) {
    checked[item.GetData()] = state;
}

tlib::TString CFakeDocumentAccess::GetSelectedRadioItem(CDocument*, CPluginInstance*,
                                                        const tlib::TString& item) {
    // An item that was never selected yields an empty string.
    std::wstring selected = radio[item.GetData()];
    return tlib::TString(static_cast<uint32_t>(selected.size()), selected.c_str());
}

void CFakeDocumentAccess::SetSelectedRadioItem(CDocument*, CPluginInstance*,
                                               const tlib::TString& item) {
    // Stores the item under its own name, so GetSelectedRadioItem with the same name returns it.
    radio[item.GetData()] = item.GetData();
}

void CFakeDocumentAccess::StartPluginOperation(CDocument* document, CPluginInstance* plugin,
                                               HANDLE interruptEvent) {
    SDocument& d = Find(document);
    // IsBusy reports this flag and EndPluginOperation clears it; the editor stays blocked in
    // between.
    d.busy = true;
    d.interrupt = interruptEvent;
    // A null plug-in leaves busyName empty.
    d.busyName = plugin ? plugin->GetMenuName() : "";
    d.editor->SetBlocked(true);
}

void CFakeDocumentAccess::EndPluginOperation(CDocument* document) {
    SDocument& d = Find(document);
    d.busy = false;
    d.interrupt = nullptr;
    d.editor->SetBlocked(false);
}

Codex::IFileSink* CFakeDocumentAccess::CreateTemporaryFile(const tlib::TString& extension,
                                                           tlib::TString& path) {
    // Names count up within one test, e.g. tmp-0.txt and then tmp-1.txt for extension txt.
    // CREATE_NEW fails rather than overwrite an existing file.
    std::wstring name =
        tempFolder + L"tmp-" + std::to_wstring(temporaryCounter++) + L"." + extension.GetData();
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw fw::Exception("CQBApp::CreateTemporaryFile() - Failed to create file");
    path = tlib::TString(static_cast<uint32_t>(name.size()), name.c_str());
    return new Codex::CFileSink(file);
}

bool CFakeDocumentAccess::PostToApp(UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs on the posting thread, which may be a worker, before the message is queued, so a test
    // that does not pump can still see that a post happened.
    if (beforePost)
        beforePost(message);
    // The message reaches messageTarget only when a loop on this thread dispatches it; the result
    // says whether PostMessageW queued it.
    return PostMessageW(messageWindow, message, wParam, lParam) != 0;
}

void CFakeDocumentAccess::PluginError(CPluginInstance* plugin) {
    pluginErrors.push_back(plugin);
    // handler is set only once Start has run; before that the error is only recorded.
    if (handler)
        handler->DisablePlugin(plugin, true);
}

void InterfaceTest::SetUpTestSuite() {
    // Shown, but off the screen: the control scrolls its window, which
    // fails for a window that was never shown.
    form = new fw::TForm(nullptr);
    form->SetBounds(-3000, -3000, 500, 400);
    form->Show();
}

void InterfaceTest::TearDownTestSuite() {
    // ProcessMessages lets messages queued while the form is freed be handled before the suite
    // ends.
    form->Free();
    form = nullptr;
    fw::Application().ProcessMessages();
}

void InterfaceTest::SetUp() {
    hookLog.clear();
    hookScript = nullptr;
    access.tempFolder = temp.PathOf();
    access.messageWindow = CreateMessageWindow();
    // The factory gets pages of its own so that SPagedDelete can hand them back to the system.
    void* pages = VirtualAlloc(nullptr, sizeof(CPluginInterfaceFactory), MEM_RESERVE | MEM_COMMIT,
                               PAGE_READWRITE);
    ASSERT_NE(nullptr, pages);
    factory03.reset(new (pages) CPluginInterfaceFactory(access));
    // Set only once the factory exists, so posted messages have a receiver.
    messageTarget = factory03.get();
}

void InterfaceTest::SPagedDelete::operator()(CPluginInterfaceFactory* factory) const {
    // Placement new has no matching delete, so the destructor is called explicitly and the whole
    // reservation is then released; MEM_RELEASE requires size 0.
    factory->~CPluginInterfaceFactory();
    VirtualFree(factory, 0, MEM_RELEASE);
}

void InterfaceTest::TearDown() {
    hookScript = nullptr;
    // The handler goes first, while the documents and the factory it uses still exist;
    // messageTarget is cleared before the factory goes, and the window is destroyed last.
    handler.reset();
    for (auto& entry : access.documents)
        entry.second.editor->Free();
    access.documents.clear();
    messageTarget = nullptr;
    factory03.reset();
    DestroyWindow(access.messageWindow);
    fw::Application().ProcessMessages();
}

CDocument* InterfaceTest::NewDocument(const std::wstring& text) {
    // The address of a fresh heap byte serves only as a distinct document key and stays unique
    // while documentIds holds it.
    documentIds.emplace_back(new char);
    CDocument* document = reinterpret_cast<CDocument*>(documentIds.back().get());
    JInkwell* editor = new JInkwell(form);
    editor->SetParent(form);
    editor->SetBounds(0, 0, 400, 300);
    editor->SetBuffer(text.c_str(), static_cast<int>(text.size()));
    // Clearing undo keeps the initial text from being an undoable edit.
    editor->ClearUndoBuffers();
    // Keys count up from 100, so the first document gets 100 and the second 101.
    access.documents[document] = CFakeDocumentAccess::SDocument{nextKey++, editor};
    environment.documents.Add(document);
    return document;
}

std::wstring InterfaceTest::Text(CDocument* document) {
    JInkwell* editor = Editor(document);
    // The size gives the exact length in units, so the text is not cut at an embedded terminator.
    return std::wstring(editor->GetText(), static_cast<size_t>(editor->GetTextSize()));
}

CPluginInstance* InterfaceTest::Start(const std::wstring& fixture, const std::wstring& name,
                                      bool folderForm) {
    // Start(L"c03") installs fixture c03 under the name c03.
    std::wstring pluginName = name.empty() ? fixture : name;
    Install(fixture, pluginName, folderForm);
    environment.options["PluginRefreshOnStartup"] = true;
    environment.options["PluginsEnableNew"] = true;
    handler.reset(new CPluginHandler(environment, *factory03, nullptr));
    // PluginError needs this to disable a failing plug-in.
    access.handler = handler.get();
    handler->Initialise();
    return Plugin(*handler, pluginName.c_str());
}

std::vector<std::string> InterfaceTest::Log(const std::string& plugin) const {
    std::vector<std::string> result;
    std::lock_guard<std::mutex> lock(hookLogLock);
    for (const std::string& entry : hookLog)
        if (entry.compare(0, plugin.size() + 1, plugin + ":") == 0)
            result.push_back(entry.substr(plugin.size() + 1));
    return result;
}

std::vector<std::string> InterfaceTest::Exports(const std::string& plugin) const {
    std::vector<std::string> result;
    for (const std::string& entry : Log(plugin))
        if (entry != "~probe" && entry != "rethrow")
            result.push_back(entry);
    return result;
}

void InterfaceTest::EndHost() {
    // Unlike TearDown, this keeps the editors and the message window, so a test can still read
    // text and queued messages still find the window, with no target.
    handler.reset();
    access.handler = nullptr;
    messageTarget = nullptr;
    factory03.reset();
}

bool InterfaceTest::PumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right even when the tick count wraps.
        if (GetTickCount() - start > milliseconds)
            return false;
        // Waits up to 20 ms for input, so the loop neither spins nor leaves done unchecked for
        // long.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            // As the program's loop does: through the plug-in fault guard.
            fw::Application().Dispatch(message);
        }
    }
    return true;
}
