#include "app/forms/TForm1.h"

#include "app/AppNames.h"
#include "app/CDocument.h"
#include "app/CQBApp.h"
#include "app/DocumentNameQuery.h"
#include "app/WindowPlacement.h"
#include "app/forms/CModalScope.h"
#include "app/logic/FileChangeAction.h"
#include "app/textfile/LoadExceptions.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Button.h"
#include "framework/Label.h"
#include "framework/MainMenu.h"
#include "framework/Panel.h"
#include "framework/SaveDialog.h"
#include "framework/Screen.h"
#include "framework/StatusBar.h"

#include <shellapi.h>

TForm1::TForm1(fw::TComponent* owner, CDocument* document, uint8_t charsetLoadMethod,
               uint8_t newlineLoadMethod, uint8_t trailingNewlineLoadMethod,
               uint8_t invalidCharactersMethod)
    : fw::TForm(owner), Document(document) {
    SetVisible(false);
    SetText("Untitled - Quillbox");
    Font().SetName("Arial");
    Font().SetHeight(-13);
    BuildMenus();
    BuildControls();
    PlaceWindow();
    UpdateTitle();
    if (Document->HasPath()) {
        CharsetLoadMethod = charsetLoadMethod;
        NewlineLoadMethod = newlineLoadMethod;
        TrailingNewlineLoadMethod = trailingNewlineLoadMethod;
        InvalidCharactersMethod = invalidCharactersMethod;
    } else {
        InvalidCharactersMethod = invalidCharactersMethod;
        ApplyNewDocumentFormats();
    }
    UpdatePluginsMenu();
    ApplyF5Shortcut();
    UpdateRecentMenu();
    DragAcceptFiles(Handle(), TRUE);
    InkwellUndoStateChange(Inkwell, Inkwell->GetCanUndo(), Inkwell->GetCanRedo());
    SkipSavePrompt = false;
    RemoveFromFileChangedForm = true;
    OnActivate = fw::Bind(this, &TForm1::FormActivate);
    OnCloseQuery = fw::Bind(this, &TForm1::FormCloseQuery);
    OnClose = fw::Bind(this, &TForm1::FormClose);
}

TForm1::~TForm1() {
    if (HandleAllocated())
        DragAcceptFiles(Handle(), FALSE);
}

void TForm1::LoadInitialFile() {
    if (LoadFile(true))
        throw CLoadCancelledException();
    UpdateTitle();
    UpdateCaption();
}

void TForm1::CreateParams(fw::TCreateParams& params) {
    fw::TForm::CreateParams(params);
    // No owner window and a taskbar button of its own.
    params.WndParent = nullptr;
    params.ExStyle |= WS_EX_APPWINDOW;
}

void TForm1::BuildControls() {
    StatusBar = new fw::TStatusBar(this);
    StatusBar->AddPanel(240, "Line: 1      Char: 0      Col: 0");
    StatusBar->AddPanel(200);
    StatusBar->SetParent(this);

    Inkwell = new JInkwell(this);
    Inkwell->SetParent(this);
    Inkwell->SetAlign(fw::alClient);
    Inkwell->OnCursorMove = fw::Bind(this, &TForm1::InkwellCursorMove);
    Inkwell->OnChangedChange = fw::Bind(this, &TForm1::InkwellChangedChange);
    Inkwell->OnUndoStateChange = fw::Bind(this, &TForm1::InkwellUndoStateChange);

    // The plug-in busy panel, hidden, at the top right above the editor.
    PluginInterruptArea = new fw::TPanel(this);
    PluginInterruptArea->SetVisible(false);
    PluginInterruptArea->SetParent(this);
    PluginNameLbl = new fw::TLabel(this);
    PluginNameLbl->SetParent(PluginInterruptArea);
    PluginInterruptBtn = new fw::TButton(this);
    PluginInterruptBtn->SetText("&Stop");
    PluginInterruptBtn->OnClick = fw::Bind(this, &TForm1::PluginInterruptBtnClick);
    PluginInterruptBtn->SetParent(PluginInterruptArea);

    SaveDialog = new fw::TSaveDialog(this);
    SaveDialog->SetDefaultExt("txt");
    SaveDialog->SetFilter("Text files (*.txt)|*.txt|C++ files (*.cpp, *.h, *.c)|*.cpp;*.h;*.c|"
                          "Java (sucks) files (*.java)|*.java|PHP files (*.php)|*.php|"
                          "C# files (*.cs)|*.cs|All files (*.*)|*.*");
    SaveDialog->SetOptions(fw::ofOverwritePrompt | fw::ofHideReadOnly | fw::ofPathMustExist |
                           fw::ofEnableSizing);
}

void TForm1::PlaceWindow() {
    fw::TRect area = fw::WorkArea();
    qb::SWindowPlace place = qb::ComputeWindowPlace(area.Left, area.Top, area.Right, area.Bottom,
                                                    fw::PixelsPerInchX(), fw::PixelsPerInchY());
    // Kept where it is put here when it is first shown.
    SetPosition(fw::poDesigned);
    SetBounds(place.Left, place.Top, place.Width, place.Height);
    const int panelWidth = fw::ScaleX(185);
    PluginInterruptArea->SetBounds(ClientWidth() - fw::ScaleX(32) - panelWidth, fw::ScaleY(16),
                                   panelWidth, fw::ScaleY(41));
    PluginInterruptArea->SetAnchors(fw::akTop | fw::akRight);
    PluginNameLbl->SetBounds(fw::ScaleX(8), fw::ScaleY(12), fw::ScaleX(97), fw::ScaleY(16));
    PluginInterruptBtn->SetBounds(fw::ScaleX(112), fw::ScaleY(8), fw::ScaleX(59), fw::ScaleY(25));
}

void TForm1::FormActivate(fw::TObject*) {
    App->WindowActivated();
    // A folder of the path renamed by another program tells the watch
    // nothing: the file is looked at whenever the user comes back to it.
    if (Document && Document->HasPath())
        App->PostMessage(WM_CHECK_DOCUMENT_FILE, Document->Id, 0);
}

void TForm1::FormCloseQuery(fw::TObject*, bool& canClose) {
    // A document in use by a plug-in closes when that use has ended.
    if (Document && DeferCloseForPlugin()) {
        canClose = false;
        return;
    }
    // A document being saved never closes: not by the close box, Ctrl+Q,
    // Alt+F4, another program's WM_CLOSE, the end of the logon nor a
    // file-changed action.
    if (Document && Document->IsSaving()) {
        canClose = false;
        return;
    }
    if (SkipSavePrompt || !Inkwell->GetTextChanged())
        return;
    // The question and the save wait in modal loops of this window.
    CModalScope modal(this);
    int answer =
        CQBApp::ShowBox("Save changes to " + DocumentName + "?", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) {
        // Only a save that really wrote the file lets the window go: declined,
        // failed or broken off, the text and its "*" stay.
        bool saved = false;
        try {
            saved = Save();
        } catch (...) {
            fw::Application().HandleException();
        }
        canClose = saved;
    } else if (answer != IDNO) {
        canClose = false;
    }
}

void TForm1::FormClose(fw::TObject*, fw::TCloseAction& action) {
    action = fw::caFree;
    Hide();
    CDocument* document = Document;
    Document = nullptr;
    if (document)
        App->CloseDocument(document, RemoveFromFileChangedForm);
}

void TForm1::Dispatch(fw::TMessage& message) {
    if (message.Msg == WM_DROPFILES) {
        WMDropFiles(message);
        return;
    }
    static const UINT documentNameMessage = RegisterWindowMessageW(qb::DocumentNameMessageName);
    if (documentNameMessage != 0 && message.Msg == documentNameMessage) {
        AnswerDocumentName(message);
        return;
    }
    // Logging off or shutting down: a document being saved, in use by a
    // plug-in or whose window waits in a modal loop of its own answers
    // "cannot close". Only a question: nothing is remembered and no
    // operation is asked to stop.
    if (message.Msg == WM_QUERYENDSESSION && Document &&
        (Document->IsBusy() || IsInUseByPlugin())) {
        message.Result = 0;
        return;
    }
    // A window whose document has gone has closed already. While the
    // window's own code waits in a modal loop, a close that arrives (another
    // program's WM_CLOSE) is asked again once that loop has ended.
    if (message.Msg == WM_CLOSE && (!Document || CModalScope::DeferClose(this))) {
        message.Result = 0;
        return;
    }
    if (message.Msg == WM_QB_FILE_CHANGE_ACTION) {
        message.Result = 0;
        if (!Document)
            return;
        try {
            if (Document->ApplyPendingFileChangeAction())
                App->NotifyPluginsChanged();
        } catch (...) {
            fw::Application().HandleException();
        }
        return;
    }
    if (message.Msg == WM_QB_PLUGIN_RELOAD) {
        message.Result = 0;
        if (!Document)
            return;
        try {
            if (Document->ApplyFileChangeAction(fcaReload))
                App->NotifyPluginsChanged();
        } catch (...) {
            fw::Application().HandleException();
        }
        return;
    }
    fw::TForm::Dispatch(message);
}

void TForm1::WMDropFiles(fw::TMessage& message) {
    App->DropFiles(reinterpret_cast<HDROP>(message.WParam));
    message.Result = 0;
}
