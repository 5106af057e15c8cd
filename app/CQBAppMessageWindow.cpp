// The application's hidden message-only window: the timers of AddTimer and
// the program's own messages (plug-in calls from other threads, plug-in
// faults outside their calls, plug-in changes, file changes and their
// errors, the file-changed dialog, a look at a document's file). Its
// procedure runs every handler under the framework's guard: an exception is
// shown once and the program goes on.
#include "app/CQBApp.h"

#include "app/plugins/AppPlugins.h"
#include "app/filewatch/CFileChangeListener.h"
#include "framework/Application.h"
#include "framework/Exception.h"

#include <string>

LRESULT CALLBACK CQBApp::MessageWindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    CQBApp* app = reinterpret_cast<CQBApp*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!app)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_TIMER:
    case WM_PLUGIN_INVOKE:
    case WM_PLUGIN_THREAD_DONE:
    case WM_PLUGIN_FAULT:
    case WM_PLUGINS_CHANGED:
    case WM_FILES_CHANGED:
    case WM_FILE_CHANGE_ERROR:
    case WM_SHOW_FILE_CHANGED_FORM:
    case WM_CLOSE_FILE_CHANGED_FORM:
    case WM_CHECK_DOCUMENT_FILE:
        return fw::Guarded([&] { return app->HandleMessage(message, wParam, lParam); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CQBApp::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER: {
        const uint32_t id = static_cast<uint32_t>(wParam);
        // A timer removed between posting and dispatch finds nothing.
        if (Timers.HasKey(id)) {
            STimer timer = Timers[id];
            timer.Callback(timer.Context);
        }
        break;
    }
    case WM_PLUGIN_INVOKE:
    case WM_PLUGIN_THREAD_DONE:
    case WM_PLUGIN_FAULT:
        PluginMessage(message, wParam, lParam);
        break;
    case WM_PLUGINS_CHANGED:
        PluginsChanged();
        break;
    case WM_FILES_CHANGED:
        DispatchFileChanges();
        break;
    case WM_FILE_CHANGE_ERROR: {
        // The worker's copy of its error text is ours to free.
        CFileChangeListener::TakeErrorText(wParam, lParam);
        throw fw::Exception("File change error");
    }
    case WM_SHOW_FILE_CHANGED_FORM:
        ShowFileChangedForm();
        break;
    case WM_CLOSE_FILE_CHANGED_FORM:
        CloseFileChangedForm();
        break;
    case WM_CHECK_DOCUMENT_FILE:
        CheckDocumentFile(static_cast<uint32_t>(wParam), lParam != 0);
        break;
    default:
        break;
    }
    return 0;
}
