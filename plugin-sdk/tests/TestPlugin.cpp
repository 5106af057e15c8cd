/*
 * Builds the plug-in that the kit's tests load. CreatePlugin returns a TestPlugin, and its
 * CreateDocument makes one TestDocument per host document unless the script asks it to throw. Each
 * TestDocument records its events in the shared TestScript log. For menu item names the tests
 * choose, it throws one kind of error or another, reads or edits lines through the wrappers, shows
 * a box, or starts a background operation. The script's counters track live documents and the
 * thread that destroyed the last one, and GetSaveHandlers adds UpperCaseHandler instances that
 * stream the save text with its letters raised.
 */
#include "TestPlugin.h"

#include "base/TException.h"

#include <string>

// A function-local static, so the kit's exports, the test bodies and any worker thread all share
// one script, built on first use.
TestScript& Script() {
    static TestScript script;
    return script;
}

namespace {

// Copies exactly length units rather than reading to a terminator, so an empty TString gives an
// empty string and a surrogate pair keeps both its units.
std::wstring Str(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.length);
}

class TestDocument : public QPlugin::CQDocument {
public:
    TestDocument(QPlugin::CQBEditor* e, QPlugin::CQBDocument* d, QPlugin::CQBWindow* w)
        : CQDocument(e, d, w) {
        // Counting live documents lets TearDown and the delete tests check that each document is
        // freed once, and at the right moment.
        Script().documentsAlive++;
    }
    ~TestDocument() override {
        Script().documentsAlive--;
        // Records the destroying thread so the deferred-delete test can check that the worker, not
        // the thread that called delete, freed the document.
        Script().documentDestroyedOn = GetCurrentThreadId();
    }

    void MenuCommand() override { Script().Add(L"MenuCommand"); }

    void MenuItemClick(tlib::TString item) override {
        std::wstring name = Str(item);
        if (name == L"throw-cq-empty")
            throw QPlugin::CQException(tlib::TString());
        if (name == L"throw-cq")
            throw QPlugin::CQException(L"Charbackify failed");
        if (name == L"throw-tex")
            throw tlib::TException(L"Thing::Do() - Broken %d", 7);
        if (name == L"throw-int")
            throw 42;
        // Asks for a line far past the end of any test document, so the fake host raises its own
        // error, which the test expects to pass out unchanged.
        if (name == L"host-fail")
            document->GetLine(1000);
        if (name == L"read-lines") {
            for (int32_t i = 0; i < document->GetNumLines(); i++)
                Script().Add(L"line:" + Str(document->GetLine(i)));
            return;
        }
        // Traced from the lines alpha, "", smile: inserting "new" at 1 gives alpha, new, "",
        // smile. Replacing one line at 0 with the pair x and "" then gives x, "", new, "", smile,
        // the result the test checks.
        if (name == L"edit") {
            editor->BeginModify();
            document->InsertLine(1, tlib::TString(3, L"new"));
            tlib::TString pair[2] = {tlib::TString(1, L"x"), tlib::TString()};
            document->ReplaceLines(0, 1, pair, 2);
            editor->EndModify();
            window->SetMenuItemChecked(tlib::TString(4, L"Mark"), true);
            window->MessageBox(tlib::TString(4, L"Done"), 0x30);
            return;
        }
        if (name == L"box-then-read") {
            // The host may close the document while the box is up.
            window->MessageBox(tlib::TString(4, L"Wait"), 0x30);
            Script().Add(L"after the box: " + std::to_wstring(Script().documentsAlive.load()) +
                         L" alive, " + std::to_wstring(document->GetNumLines()) + L" lines");
            return;
        }
        if (name == L"start") {
            // Ownership passes in the unique_ptr, so the kit frees the operation even when the
            // host refuses to start it.
            editor->StartBackgroundOperation(
                std::unique_ptr<QPlugin::IBackgroundOperation>(new TestOperation(
                    [](HANDLE, QPlugin::CQBEditorAsync*, QPlugin::CQBDocumentAsync*) {})));
            return;
        }
        Script().Add(L"MenuItemClick:" + name);
    }

    void CheckItemClick(tlib::TString item, bool checked) override {
        Script().Add(L"CheckItemClick:" + Str(item) + (checked ? L":1" : L":0"));
    }

    void RadioItemClick(tlib::TString item, tlib::TString previous) override {
        Script().Add(L"RadioItemClick:" + Str(item) + L":" + Str(previous));
    }

    void Reload() override { Script().Add(L"Reload"); }

    // Adds handlersToAdd new handlers. The save tests then expect handlersAlive to fall back to
    // zero at deSaveFinished, so the kit frees them.
    void GetSaveHandlers(tlib::TArray<QPlugin::ISaveHandler*>& handlers) override {
        Script().Add(L"GetSaveHandlers");
        for (int i = 0; i < Script().handlersToAdd; i++)
            handlers.Add(new UpperCaseHandler());
    }
};

class TestPlugin : public QPlugin::CQPlugin {
public:
    explicit TestPlugin(QPlugin::CQBApplication* application) : CQPlugin(application) {}
    QPlugin::CQDocument* CreateDocument(QPlugin::CQBEditor* editor, QPlugin::CQBDocument* document,
                                        QPlugin::CQBWindow* window) override {
        // Lets a test check that a throwing CreateDocument leaves no kit objects behind.
        if (Script().throwInCreate)
            throw QPlugin::CQException(L"No document today");
        return new TestDocument(editor, document, window);
    }
};

} // namespace

// Each call reads until the reader is empty or a write answers full, then returns; the next
// deSaveProcess resumes from the reader's position. The character whose write answered full is
// kept, as the resume test's exact output shows. For example, 'q' (113) becomes 'Q' (81).
void UpperCaseHandler::Process(Flow::CTextReader* reader, Flow::CWriter* writer) {
    while (reader->HasData()) {
        uint32_t c = reader->NextChar();
        if (c >= 'a' && c <= 'z')
            c -= 32;
        if (writer->WriteChar(static_cast<int32_t>(c)))
            return;
    }
}

// The kit calls this at initialisation to get the plug-in object it dispatches to.
QPlugin::CQPlugin* CreatePlugin(QPlugin::CQBApplication* application) {
    return new TestPlugin(application);
}
