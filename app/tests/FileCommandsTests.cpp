// The document window's file commands on real files: formats kept through a
// load and a save, the invalid-characters question, a cancelled reload, the
// ".LOG" stamp, the read-only question, Save As onto an open document, and a
// save that other commands try to disturb.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/CDocumentSaveSite.h"
#include "app/forms/TInvalidCharactersForm.h"
#include "app/textfile/DocumentLoad.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Button.h"
#include "framework/Exception.h"
#include "framework/Label.h"
#include "framework/RadioButton.h"
#include "framework/SaveDialog.h"
#include "plugin-host/ISaveHandler.h"

namespace {

std::wstring Text(TForm1* form) {
    return std::wstring(form->Inkwell->GetText(), form->Inkwell->GetTextSize());
}

// Files in the folder other than the given ones (a temporary file left).
std::vector<std::wstring> Others(const std::wstring& folder, std::vector<std::wstring> known) {
    std::vector<std::wstring> others;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return others;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L".." &&
            std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return others;
}

class FileCommandsTest : public AppTest {
protected:
    void TearDown() override {
        InvalidCharactersAsker = nullptr;
        SaveHandlerSource = nullptr;
        fw::TSaveDialog::SetExecuteHandler(nullptr);
        AppTest::TearDown();
    }
    int asked = 0;
    void Answer(int choice) {
        InvalidCharactersAsker = [this, choice](TForm1&) {
            asked++;
            return choice;
        };
    }
};

} // namespace

TEST_F(FileCommandsTest, ALoadAndASaveKeepTheFilesFormat) {
    std::wstring path = folder.Write(L"u.txt", "\xEF\xBB\xBFone\r\ntwo\r\n");
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    TForm1* form = document->Form;
    EXPECT_EQ(L"one\ntwo\n", Text(form));
    EXPECT_TRUE(form->UTF_8CharsetItem->Checked());
    EXPECT_FALSE(form->ANSICharsetItem->Checked());
    EXPECT_TRUE(form->WindowsNewlinesItem->Checked());
    EXPECT_TRUE(form->TrailingNewlineItem->Checked());
    Type(form, L"x");
    EXPECT_EQ("u.txt* - Quillbox", form->Caption());
    form->SaveItem->Click();
    EXPECT_EQ("\xEF\xBB\xBFxone\r\ntwo\r\n", testsupport::ReadBytes(path));
    EXPECT_EQ("u.txt - Quillbox", form->Caption());
    EXPECT_TRUE(Others(folder.PathOf(), {L"u.txt"}).empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileCommandsTest, InvalidCharactersAreAskedAboutOnce) {
    Answer(1);
    std::wstring path = folder.Write(L"c.txt", "a\x01"
                                               "b\n");
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    EXPECT_EQ(L"ab\n", Text(document->Form));
    EXPECT_EQ("c.txt* - Quillbox", document->Form->Caption());
    EXPECT_EQ(1, asked);
    document->Form->ReloadFile(true);
    EXPECT_EQ(1, asked);
    EXPECT_EQ(L"ab\n", Text(document->Form));
}

TEST_F(FileCommandsTest, ACancelledReloadLeavesTheTextAndTheFormat) {
    // "Ё" in UTF-8 is D0 81; read as code page 1252, 81 is a control
    // character and the question comes up.
    std::wstring path = folder.Write(L"e.txt", "\xEF\xBB\xBF\xD0\x81\n");
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    TForm1* form = document->Form;
    EXPECT_EQ(L"\x0401\n", Text(form));
    form->CharsetLoadMethod = 1;
    Answer(0);
    try {
        form->ReloadFile(true);
        ADD_FAILURE() << "no failure";
    } catch (const fw::Exception& e) {
        EXPECT_EQ("Failed to reload file", e.Message());
    }
    EXPECT_EQ(1, asked);
    EXPECT_EQ(L"\x0401\n", Text(form));
    EXPECT_TRUE(form->UTF_8CharsetItem->Checked());
    EXPECT_FALSE(form->ANSICharsetItem->Checked());
    // Saving now writes the text as it was, in the format it came in.
    Type(form, L"y");
    form->SaveItem->Click();
    EXPECT_EQ("\xEF\xBB\xBFy\xD0\x81\n", testsupport::ReadBytes(path));
}

TEST_F(FileCommandsTest, ReloadFailuresAreShown) {
    std::wstring path = folder.Write(L"r.txt", "x\n");
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    folder.Write(L"r.txt", "\xFF\xFE"
                           "odd");
    document->Form->ReloadFile(true);
    DeleteFileW(path.c_str());
    document->Form->ReloadFile(true);
    EXPECT_EQ((std::vector<std::string>{"Failed to reload file: Invalid file format.",
                                        "Failed to reload file: File not found."}),
              BoxTexts());
    EXPECT_EQ(L"x\n", Text(document->Form));
}

TEST_F(FileCommandsTest, DotLogAppendsTheStamp) {
    std::wstring path = folder.Write(L"log.txt", ".LOG\r\nfirst\r\n");
    // The stamp is taken during the load; the clock may tick to the next
    // second (or minute) before or after it, so it must equal one of the
    // stamps read around the load.
    const std::wstring before = qb::ToWide(::GetTimeDateStamp());
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    TForm1* form = document->Form;
    const std::wstring after = qb::ToWide(form->GetTimeDateStamp());
    ASSERT_EQ(3, form->Inkwell->GetNumLines());
    const std::wstring stamp = qb::ToWide(form->Inkwell->GetLine(2));
    EXPECT_TRUE(stamp == before || stamp == after)
        << "stamp '" << std::string(stamp.begin(), stamp.end()) << "'";
    EXPECT_EQ(3, form->Inkwell->GetCursorY());
    EXPECT_EQ(0, form->Inkwell->GetCursorX());
    EXPECT_EQ("log.txt* - Quillbox", form->Caption());
}

TEST_F(FileCommandsTest, ReadOnlyFilesAskForAnotherFile) {
    std::wstring path = folder.Write(L"ro.txt", "keep\n");
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    TForm1* form = document->Form;
    Type(form, L"x");
    answers = {IDNO};
    EXPECT_FALSE(form->Save());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("This file is read-only and cannot be saved.\r\nWould you like to save the "
              "document in a new file?",
              boxes[0].Text);
    EXPECT_EQ("Quillbox", boxes[0].Caption);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), boxes[0].Flags & 0xFF);
    EXPECT_EQ("keep\n", testsupport::ReadBytes(path));

    std::wstring copy = folder.PathOf(L"copy.txt");
    fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
        EXPECT_EQ(path, dialog.FileName());
        dialog.SetFileName(copy);
        return true;
    });
    answers = {IDYES};
    EXPECT_TRUE(form->Save());
    EXPECT_EQ("xkeep\n", testsupport::ReadBytes(copy));
    EXPECT_EQ("keep\n", testsupport::ReadBytes(path));
    EXPECT_EQ("copy.txt - Quillbox", form->Caption());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ANSI lacks most characters: a save that would write them as "?" asks
// first. No writes nothing and keeps the document changed; Yes writes "?".
TEST_F(FileCommandsTest, ASaveAsAnsiThatLosesCharactersAsksFirst) {
    std::wstring path = folder.Write(L"w.txt", std::string("\xFF\xFE"
                                                           "a\0\xA9\x03\xAC\x20\n\0",
                                                           10));
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    TForm1* form = document->Form;
    ASSERT_EQ(L"a\u03A9\u20AC\n", Text(form));
    form->ANSICharsetItem->Click();
    answers = {IDNO};
    EXPECT_FALSE(form->Save());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("w.txt contains characters that ANSI cannot hold; saved as ANSI they become "
              "\"?\".\r\nSave anyway?",
              boxes[0].Text);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2), boxes[0].Flags);
    EXPECT_EQ(std::string("\xFF\xFE"
                          "a\0\xA9\x03\xAC\x20\n\0",
                          10),
              testsupport::ReadBytes(path));
    EXPECT_EQ("w.txt* - Quillbox", form->Caption());

    answers = {IDYES};
    EXPECT_TRUE(form->Save());
    EXPECT_EQ("a?\x80\n", testsupport::ReadBytes(path));
    EXPECT_EQ("w.txt - Quillbox", form->Caption());

    // A text ANSI holds (the euro sign included) is saved without a question.
    boxes.clear();
    form->Inkwell->SelectAll();
    Type(form, L"\u20AC?");
    EXPECT_TRUE(form->Save());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ("\x80?\n", testsupport::ReadBytes(path));
}

// A Save As that does not save (the ANSI question answered No, a file that
// cannot be written) leaves the document with the path, caption and Reload
// File it had; the chosen name holds no file, is no recent document and is
// free for another document. A Save As that saves keeps the new name.
TEST_F(FileCommandsTest, ASaveAsThatDoesNotSaveKeepsTheFormerName) {
    const std::wstring chosenFree = folder.PathOf(L"price.txt");
    // A name no file may have: the save cannot create it.
    const std::wstring chosenUnwritable = folder.PathOf(L"price?.txt");
    const std::string ansiQuestion =
        "price.txt contains characters that ANSI cannot hold; saved as ANSI they become "
        "\"?\".\r\nSave anyway?";
    const struct {
        const char* name;
        bool untitled;
        std::wstring typed;
        std::wstring chosen;
        bool ansiAsked;
    } cases[] = {
        {"opened, ANSI declined", false, L"\u03A9", chosenFree, true},
        {"opened, not writable", false, L"x", chosenUnwritable, false},
        {"untitled, ANSI declined", true, L"\u03A9", chosenFree, true},
        {"untitled, not writable", true, L"x", chosenUnwritable, false},
    };
    for (const auto& c : cases) {
        boxes.clear();
        const std::wstring path = folder.Write(L"w.txt", "w\n");
        CDocument* document = c.untitled ? NewDocument() : Open(path);
        ASSERT_NE(nullptr, document) << c.name;
        TForm1* form = document->Form;
        Type(form, c.typed);
        const tlib::TString before = document->Path;
        const std::string caption = form->Caption();
        fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
            dialog.SetFileName(c.chosen);
            return true;
        });
        answers = {IDNO};
        EXPECT_FALSE(form->SaveAs()) << c.name;
        ASSERT_EQ(1u, boxes.size()) << c.name << ": " << boxes.front().Text;
        if (c.ansiAsked)
            EXPECT_EQ(ansiQuestion, boxes[0].Text) << c.name;
        else
            EXPECT_EQ(0u, boxes[0].Text.find("Failed to save document")) << boxes[0].Text;
        EXPECT_TRUE(document->Path == before) << c.name;
        EXPECT_EQ(caption, form->Caption()) << c.name;
        EXPECT_EQ(!c.untitled, form->ReloadFileItem->Enabled()) << c.name;
        EXPECT_EQ(!c.untitled, document->Watched) << c.name;
        EXPECT_EQ(nullptr, App->FindDocument(qb::ToTString(c.chosen))) << c.name;
        EXPECT_TRUE(App->IsPathFree(qb::ToTString(c.chosen))) << c.name;
        if (!c.untitled) {
            EXPECT_EQ(document, App->FindDocument(before)) << c.name;
        }
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(c.chosen.c_str())) << c.name;
        const tlib::TArray<CRecentDocument>& recent = App->GetRecentDocuments();
        for (int32_t i = 0; i < recent._GetCount(); ++i)
            EXPECT_NE(c.chosen, qb::ToWide(recent[i].Path)) << c.name;
        form->SkipSavePrompt = true;
        form->Close();
        Pump();
    }
}

// While the ANSI question of a Save As is up, the document's former path is
// free, and another document may open that file (a hand-off does not wait
// for the box). Declined, the Save As leaves the document without a path
// rather than named after the file it did not write.
TEST_F(FileCommandsTest, ASaveAsDeclinedAfterItsFormerPathWasTakenLeavesNoPath) {
    const std::wstring path = folder.Write(L"w.txt", "w\n");
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    TForm1* form = document->Form;
    Type(form, L"\u03A9");
    fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
        dialog.SetFileName(folder.PathOf(L"price.txt"));
        return true;
    });
    CDocument* other = nullptr;
    onBox = [&] {
        if (!other)
            other = Open(path);
    };
    answers = {IDNO};
    EXPECT_FALSE(form->SaveAs());
    ASSERT_NE(nullptr, other);
    EXPECT_NE(document, other);
    EXPECT_EQ(other, App->FindDocument(qb::ToTString(path)));
    EXPECT_FALSE(document->HasPath());
    EXPECT_FALSE(document->Watched);
    EXPECT_EQ("Untitled* - Quillbox", form->Caption());
    EXPECT_FALSE(form->ReloadFileItem->Enabled());
    EXPECT_TRUE(App->IsPathFree(qb::ToTString(folder.PathOf(L"price.txt"))));
}

TEST_F(FileCommandsTest, SaveAsOntoAnOpenDocumentIsRefused) {
    std::wstring a = folder.Write(L"a.txt", "a\n");
    std::wstring b = folder.Write(L"b.txt", "b\n");
    ASSERT_NE(nullptr, Open(a));
    CDocument* second = Open(b);
    ASSERT_NE(nullptr, second);
    std::vector<std::wstring> choices = {a, folder.PathOf(L"c.txt")};
    fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
        dialog.SetFileName(choices.front());
        choices.erase(choices.begin());
        return true;
    });
    EXPECT_TRUE(second->Form->SaveAs());
    EXPECT_EQ((std::vector<std::string>{
                  "A document with this path is already open. Please select another path."}),
              BoxTexts());
    EXPECT_EQ("b\n", testsupport::ReadBytes(folder.PathOf(L"c.txt")));
    EXPECT_EQ("a\n", testsupport::ReadBytes(a));
}

namespace {

// A plug-in's save stage that, while the text streams, tries everything
// that could change or end the document, then copies its input.
class CIntruder : public ISaveHandler {
public:
    CIntruder(CDocument* document, std::string* secondSave)
        : document(document), secondSave(secondSave) {}
    CPluginInstance* GetPlugin() override { return nullptr; }
    bool End(bool) override { return false; }
    bool Process(Flow::ISource* source, Flow::ISink* sink) override {
        if (!intruded) {
            intruded = true;
            TForm1* form = document->Form;
            for (wchar_t c : std::wstring(L"typed"))
                SendMessageW(form->Inkwell->Handle(), WM_CHAR, c, 1);
            form->TimeDateItem->Click();
            form->SelectAllItem->Click();
            form->CutItem->Click();
            form->PasteItem->Click();
            form->UndoItem->Click();
            form->UTF_16CharsetItem->Click();
            form->MacNewlinesItem->Click();
            form->TrailingNewlineItem->Click();
            form->Close();
            form->ReloadFile(true);
            document->ApplyFileChangeAction(fcaReload);
            try {
                form->SaveFile();
                *secondSave = "(saved)";
            } catch (const fw::Exception& e) {
                *secondSave = e.Message();
            }
        }
        const void* data;
        uint32_t bytes;
        while (!source->ReadData(&data, &bytes))
            sink->WriteData(data, bytes);
        return false;
    }
    CDocument* document;
    std::string* secondSave;
    bool intruded = false;
};

} // namespace

TEST_F(FileCommandsTest, NothingChangesTheDocumentWhileItSaves) {
    std::wstring path = folder.Write(L"s.txt", "old\n");
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    TForm1* form = document->Form;
    Type(form, L"new ");
    std::string secondSave;
    SaveHandlerSource = [&](CDocument* d) {
        App->AddSaveHandler(new CIntruder(d, &secondSave));
        return false;
    };
    form->SaveItem->Click();
    Pump();
    EXPECT_EQ("Document already saving", secondSave);
    EXPECT_TRUE(form->ANSICharsetItem->Checked());
    EXPECT_TRUE(form->UnixNewlinesItem->Checked());
    EXPECT_TRUE(form->TrailingNewlineItem->Checked());
    EXPECT_EQ("new old\n", testsupport::ReadBytes(path));
    ASSERT_EQ(1, DocumentCount());
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(L"new old\n", Text(form));
    EXPECT_EQ(nullptr, App->GetSavingDocument());
    EXPECT_EQ(0, form->GetEditBlockers());
    // Everything works again.
    SaveHandlerSource = nullptr;
    Type(form, L"z");
    EXPECT_EQ(L"znew old\n", Text(form));
    form->SaveItem->Click();
    EXPECT_EQ("znew old\n", testsupport::ReadBytes(path));
}

TEST_F(FileCommandsTest, TheInvalidCharactersDialog) {
    TForm1* form = NewDocument()->Form;
    TInvalidCharactersForm dialog(form);
    EXPECT_EQ("Quillbox", dialog.Caption());
    EXPECT_EQ("This document contains unknown or invalid characters.",
              dialog.MessageLbl->Caption());
    EXPECT_EQ("Please select how these characters should be treated:",
              dialog.QuestionLbl->Caption());
    EXPECT_EQ("Remove from document", dialog.RemoveRB->Caption());
    EXPECT_EQ("Replace with ?", dialog.ReplaceRB->Caption());
    EXPECT_EQ(1, dialog.GetSelection());
    dialog.ReplaceRB->SetChecked(true);
    EXPECT_FALSE(dialog.RemoveRB->Checked());
    EXPECT_EQ(2, dialog.GetSelection());
    PostMessageW(dialog.OkBtn->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(1, dialog.ShowModal());
    PostMessageW(dialog.CancelBtn->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(2, dialog.ShowModal());
}
