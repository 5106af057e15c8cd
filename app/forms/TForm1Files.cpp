// The document window's file commands: loading and reloading its file, the
// time stamp, saving, and the plain File commands. The work is done by the
// textfile library; this file connects it to the window, its document and
// the application.
#include "app/forms/TForm1.h"

#include "app/AppStrings.h"
#include "app/CDocument.h"
#include "app/DocumentTexts.h"
#include "app/CDocumentSaveSite.h"
#include "app/CQBApp.h"
#include "app/forms/CModalScope.h"
#include "app/forms/TInvalidCharactersForm.h"
#include "app/logic/CRegistryOptions.h"
#include "app/textfile/CHeldFileInput.h"
#include "app/textfile/Cp1252.h"
#include "app/textfile/DocumentLoad.h"
#include "app/textfile/DocumentSave.h"
#include "app/textfile/LoadExceptions.h"
#include "app/textfile/SaveCommands.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/MenuItem.h"
#include "framework/SaveDialog.h"

#include <memory>

TReloadOptionsChooser ReloadOptionsChooser;
TInvalidCharactersAsker InvalidCharactersAsker;

namespace {

class CQuestion : public IInvalidCharactersQuestion {
public:
    explicit CQuestion(TForm1& form) : form(form) {}
    int Ask() override {
        if (InvalidCharactersAsker)
            return InvalidCharactersAsker(form);
        std::unique_ptr<TInvalidCharactersForm> dialog(new TInvalidCharactersForm(&form));
        if (dialog->ShowModal() != 1)
            return 0;
        return dialog->GetSelection();
    }

private:
    TForm1& form;
};

class CWindowLoad : public ILoadWindow {
public:
    explicit CWindowLoad(TForm1& form) : form(form), question(form) {
        options.charset = form.CharsetLoadMethod;
        options.newline = form.NewlineLoadMethod;
        options.trailingNewline = form.TrailingNewlineLoadMethod;
        options.invalidCharacters = form.InvalidCharactersMethod;
    }
    ~CWindowLoad() override { form.InvalidCharactersMethod = options.invalidCharacters; }

    tlib::TString GetPath() override { return form.Document->Path; }
    void SetStoredPath(const tlib::TString& path) override { form.Document->SetPath(path); }
    SLoadOptions& LoadOptions() override { return options; }
    SFormatDefaults GetFormatDefaults() override {
        CRegistryOptions* registry = App->GetRegistryOptions();
        return SFormatDefaults::FromRegistry(registry->ReadRawDefaultCharEncoding(),
                                             registry->ReadRawDefaultNewline(),
                                             registry->ReadDefaultTrailingNewline());
    }
    bool IsDotLogEnabled() override { return App->GetRegistryOptions()->ReadDotLogEnable(); }
    ICharClassifier& GetClassifier() override { return classifier; }
    IInvalidCharactersQuestion* GetQuestion() override { return &question; }
    std::unique_ptr<ITextFileInput> Open(const tlib::TString& path) override {
        return CHeldFileInput::WrapIfAsked(
            std::unique_ptr<ITextFileInput>(new CWin32FileInput(path)));
    }
    void AdoptText(wchar_t* units, int count, int capacity) override {
        form.Inkwell->AdoptBuffer(units, count, capacity);
    }
    bool GetChanged() override { return form.Inkwell->GetTextChanged(); }
    void SetChanged() override { form.Inkwell->SetChanged(); }
    int GetNumLines() override { return form.Inkwell->GetNumLines(); }
    void InsertLine(int line, const tlib::TString& text) override {
        form.Inkwell->InsertLine(line, text);
    }
    void SetCursorLocation(int x, int y) override {
        form.Inkwell->SetCursorLocation(Inkwell::CTextLocation(x, y));
    }
    tlib::TString GetTimeDateStamp() override { return form.GetTimeDateStamp(); }
    void SetFormatItems(uint8_t encoding, uint8_t newline, bool finalNewline) override {
        fw::TMenuItem* encodings[] = {form.ANSICharsetItem, form.UTF_16CharsetItem,
                                      form.UTF_16_BECharsetItem, form.UTF_8CharsetItem};
        fw::TMenuItem* newlines[] = {form.UnixNewlinesItem, form.WindowsNewlinesItem,
                                     form.MacNewlinesItem};
        for (int i = 0; i < 4; i++)
            encodings[i]->SetChecked(i + 1 == encoding);
        for (int i = 0; i < 3; i++)
            newlines[i]->SetChecked(i + 1 == newline);
        form.TrailingNewlineItem->SetChecked(finalNewline);
    }
    void FileLoaded(const CFileStamp& stamp, bool cutShort) override {
        form.Document->FileLoaded(stamp, cutShort);
    }

private:
    TForm1& form;
    SLoadOptions options;
    CSystemCharClassifier classifier;
    CQuestion question;
};

class CFailureBox : public ISaveFailureBox {
public:
    void ShowSaveFailure(const std::string& text) override {
        fw::Application().MessageBox(text, fw::Application().Title(), MB_ICONWARNING);
    }
};

class CWindowSaveCommands : public ISaveCommandWindow {
public:
    explicit CWindowSaveCommands(TForm1& form) : form(form) {}
    bool HasPath() override { return form.Document->HasPath(); }
    tlib::TString GetPath() override { return form.Document->Path; }
    bool SaveFile() override { return form.SaveFile(); }
    bool AskSaveElsewhere(const std::string& text) override {
        return CQBApp::ShowBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    void Warn(const std::string& text) override { CQBApp::ShowBox(text, MB_ICONWARNING); }
    bool ChoosePath(tlib::TString& path) override {
        form.SaveDialog->SetFileName(qb::ToWide(path));
        if (!form.SaveDialog->Execute())
            return false;
        path = qb::ToTString(form.SaveDialog->FileName());
        return true;
    }
    bool ClaimPath(const tlib::TString& path) override {
        return form.Document->ClaimSaveAsPath(path);
    }
    void ReleasePath() override { form.Document->ReleaseSaveAsPath(); }
    bool SaveFileAs() override { return form.SaveFileAs(); }
    void AddRecentDocument(const tlib::TString& path) override { App->AddRecentDocument(path); }

private:
    TForm1& form;
};

// The checked one of a group of items: 1, 2, ...; 0 when none is.
int CheckedOf(std::initializer_list<fw::TMenuItem*> items) {
    int i = 1;
    for (fw::TMenuItem* item : items) {
        if (item->Checked())
            return i;
        i++;
    }
    return 0;
}

} // namespace

void TForm1::BlockEditing() {
    if (EditBlockers++ == 0)
        Inkwell->SetBlocked(true);
}

void TForm1::UnblockEditing() {
    if (EditBlockers > 0 && --EditBlockers == 0)
        Inkwell->SetBlocked(false);
}

bool TForm1::LoadFile(bool mayAsk) {
    CWindowLoad window(*this);
    return LoadDocumentFile(window, mayAsk);
}

void TForm1::ReloadFile(bool mayAsk) {
    // The text of a document being saved is not replaced.
    if (Document->IsSaving())
        return;
    // Its questions and boxes wait in modal loops of this window.
    CModalScope modal(this);
    if (RefusePluginDocumentUse())
        return;
    bool cancelled = false;
    try {
        cancelled = LoadFile(mayAsk);
    } catch (const TFileLoadException& e) {
        CQBApp::ShowBox(std::string("Failed to reload file: ") + qb::LoadFailureText(e) + ".",
                        MB_ICONWARNING);
    }
    UpdateTitle();
    UpdateCaption();
    if (cancelled)
        throw fw::Exception("Failed to reload file");
}

void TForm1::ReloadFileItemClick(fw::TObject*) {
    if (Document->IsSaving())
        return;
    uint8_t options[4] = {CharsetLoadMethod, NewlineLoadMethod, TrailingNewlineLoadMethod,
                          InvalidCharactersMethod};
    if (ReloadOptionsChooser && !ReloadOptionsChooser(*this, options))
        return;
    // A reload replaces the whole text and cannot be undone: unsaved changes
    // are thrown away only when the user says so.
    if (Inkwell->GetTextChanged() &&
        CQBApp::ShowBox("Reload " + DocumentName + " from disk and lose your changes?",
                        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    CharsetLoadMethod = options[0];
    NewlineLoadMethod = options[1];
    TrailingNewlineLoadMethod = options[2];
    InvalidCharactersMethod = options[3];
    if (Document->Reload(true))
        CQBApp::ShowBox("A plug-in has changed or is invalid. The document may not have reloaded "
                        "correctly.",
                        MB_ICONWARNING);
}

tlib::TString TForm1::GetStoredFileName(const tlib::TString& path) {
    return ::GetStoredFileName(path);
}

tlib::TString TForm1::GetTimeDateStamp() {
    return ::GetTimeDateStamp();
}

void TForm1::TimeDateItemClick(fw::TObject*) {
    // Write is not covered by the editor's block: nothing changes a text
    // that is being saved.
    if (Document->IsSaving())
        return;
    Inkwell->Write(GetTimeDateStamp(), false);
}

bool TForm1::SaveFile() {
    return WriteDocument(Document->Path, false);
}

bool TForm1::SaveFileAs() {
    const tlib::TString target = Document->GetSaveAsPath();
    if (target.IsEmpty())
        throw fw::Exception("TForm1::SaveFileAs() - No path chosen");
    return WriteDocument(target, true);
}

bool TForm1::WriteDocument(const tlib::TString& target, bool saveAs) {
    // Refused before the text is touched: taking the text source rewinds
    // the stream a running save is reading, which would write its text
    // twice.
    if (CQBApp::GetSavePipeline().IsSaving())
        throw fw::Exception("Document already saving");
    if (RefusePluginSave())
        return false;
    SDocumentSave save;
    save.format.encoding = static_cast<uint8_t>(
        CheckedOf({ANSICharsetItem, UTF_16CharsetItem, UTF_16_BECharsetItem, UTF_8CharsetItem}));
    if (!save.format.encoding)
        throw fw::Exception("TForm1::SaveFile() - Invalid character encoding");
    save.format.newline =
        static_cast<uint8_t>(CheckedOf({UnixNewlinesItem, WindowsNewlinesItem, MacNewlinesItem}));
    if (!save.format.newline)
        throw fw::Exception("TForm1::SaveFile() - Invalid newline format");
    save.format.finalNewline = TrailingNewlineItem->Checked();
    // ANSI writes a character it lacks as "?": the user decides before text
    // is lost that way.
    if (save.format.encoding == 1 &&
        !Cp1252::Holds(Inkwell->GetText(), static_cast<size_t>(Inkwell->GetTextSize())) &&
        CQBApp::ShowBox(qb::DocumentNameOf(target) +
                            " contains characters that ANSI cannot hold; saved as ANSI they "
                            "become \"?\".\r\nSave anyway?",
                        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    CDocumentSaveSite site(Document);
    CFailureBox box;
    save.pipeline = &CQBApp::GetSavePipeline();
    save.document = &site;
    save.path = target;
    save.text = Inkwell->GetTextSource();
    save.box = &box;
    // Named and marked saved before the save state ends: the end records
    // the stamp of the file under the document's path, and a file-change
    // action that waited for the save may close this window then.
    save.written = [this, saveAs] {
        if (saveAs) {
            Document->TakeSaveAsPath();
            UpdateTitle();
        }
        Inkwell->ResetChanged();
    };
    return SaveDocumentFile(save);
}

bool TForm1::Save() {
    if (RefusePluginSave())
        return false;
    // The document's own file renamed in letter case (the watch may not
    // have told yet) is saved under its new name.
    if (Document)
        Document->FollowRenamedFile();
    CWindowSaveCommands window(*this);
    return SaveCommand(window);
}

bool TForm1::SaveAs() {
    // Before the dialog: the user is not asked for a name that no save can
    // write now.
    if (CQBApp::GetSavePipeline().IsSaving())
        throw fw::Exception("Document already saving");
    if (RefusePluginSave())
        return false;
    CWindowSaveCommands window(*this);
    return SaveAsCommand(window);
}

void TForm1::SaveItemClick(fw::TObject*) {
    Save();
}

void TForm1::SaveAsItemClick(fw::TObject*) {
    SaveAs();
}

void TForm1::NewItemClick(fw::TObject*) {
    App->ShowNewDocument();
}

void TForm1::OpenItemClick(fw::TObject*) {
    App->OpenDocumentDialog(false);
}

void TForm1::QuitItemClick(fw::TObject*) {
    Close();
}
