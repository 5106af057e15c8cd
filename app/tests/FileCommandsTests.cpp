// The document window's file commands on real files: formats kept through a
// load and a save, the invalid-characters question, a cancelled reload, the
// ".LOG" stamp, the read-only question, Save As onto an open document, every
// way a Save As ends without writing, and a save that other commands try to
// disturb.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/CDocumentSaveSite.h"
#include "app/forms/TFileChangedForm.h"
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
    static std::vector<std::wstring> RecentPaths() {
        std::vector<std::wstring> paths;
        const tlib::TArray<CRecentDocument>& recent = App->GetRecentDocuments();
        for (int32_t i = 0; i < recent._GetCount(); ++i)
            paths.push_back(qb::ToWide(recent[i].Path));
        return paths;
    }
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

namespace {

// A save stage that fails at once, as a plug-in's may.
class CFailingStage : public ISaveHandler {
public:
    CPluginInstance* GetPlugin() override { return nullptr; }
    bool End(bool) override { return false; }
    bool Process(Flow::ISource*, Flow::ISink*) override { return true; }
};

} // namespace

// Every way a Save As can end without writing: the dialog cancelled, the
// path of another open document refused, the ANSI question answered No, a
// name no file can have, a name that only files of other letter case answer
// to, a plug-in's save stage failing, and the save throwing. The document
// keeps the path, caption, Reload File and watch it had, not only after the
// Save As but also while its questions and boxes are up: another program's
// change of the file made then is reported. The chosen name holds no new
// file, is no recent document and is free for another document; files that
// were there keep their bytes.
TEST_F(FileCommandsTest, ASaveAsThatDoesNotSaveKeepsTheFormerName) {
    const std::wstring chosenFree = folder.PathOf(L"price.txt");
    // A name no file may have: the save cannot create it.
    const std::wstring chosenUnwritable = folder.PathOf(L"price?.txt");
    // Only files of other letter case answer to it (the tests' folders tell
    // letter case apart under Wine).
    const std::wstring chosenLookAlike = folder.PathOf(L"LOOK.txt");
    const std::wstring upper = folder.Write(L"Look.txt", "upper\n");
    const std::wstring lower = folder.PathOf(L"look.TXT");
    const bool lookAlikes = testsupport::WriteFromOutside(folder.Path(), L"look.TXT", "lower\n");
    const std::string lookAlikeRefusal =
        "Failed to save document: \"" + qb::WideToAnsiString(qb::ToTString(chosenLookAlike)) +
        "\" cannot be created beside \"" + qb::WideToAnsiString(qb::ToTString(upper)) +
        "\" and \"" + qb::WideToAnsiString(qb::ToTString(lower)) +
        "\", whose names differ only in letter case; those files were left as they are.";
    const std::wstring otherOpen = folder.Write(L"open.txt", "open\n");
    CDocument* holder = Open(otherOpen);
    ASSERT_NE(nullptr, holder);
    const std::string ansiQuestion =
        "price.txt contains characters that ANSI cannot hold; saved as ANSI they become "
        "\"?\".\r\nSave anyway?";
    const std::string alreadyOpen =
        "A document with this path is already open. Please select another path.";
    enum EEnd { Cancelled, AlreadyOpen, Declined, Failed, Throws };
    const struct {
        const char* name;
        bool untitled;
        std::wstring typed;
        std::wstring chosen;
        EEnd end;
        bool stageFails;
    } cases[] = {
        {"opened, dialog cancelled", false, L"x", chosenFree, Cancelled, false},
        {"opened, another document's path", false, L"x", otherOpen, AlreadyOpen, false},
        {"opened, ANSI declined", false, L"\u03A9", chosenFree, Declined, false},
        {"opened, not writable", false, L"x", chosenUnwritable, Failed, false},
        {"opened, only look-alikes answer", false, L"x", chosenLookAlike, Failed, false},
        {"opened, a plug-in's stage fails", false, L"x", chosenFree, Failed, true},
        {"opened, the save throws", false, L"x", chosenFree, Throws, false},
        {"untitled, ANSI declined", true, L"\u03A9", chosenFree, Declined, false},
        {"untitled, not writable", true, L"x", chosenUnwritable, Failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.chosen == chosenLookAlike && !lookAlikes) {
            std::printf("  %s: skipped, two names that differ only in letter case cannot be "
                        "made here\n",
                        c.name);
            continue;
        }
        boxes.clear();
        const std::wstring path = folder.Write(L"w.txt", "w\n");
        CDocument* document = c.untitled ? NewDocument() : Open(path);
        ASSERT_NE(nullptr, document);
        TForm1* form = document->Form;
        Type(form, c.typed);
        const tlib::TString before = document->Path;
        const std::string caption = form->Caption();
        const std::vector<std::wstring> recentBefore = RecentPaths();
        int dialogs = 0;
        fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
            if (c.end == Cancelled || dialogs++ > 0)
                return false;
            dialog.SetFileName(c.chosen);
            return true;
        });
        if (c.stageFails) {
            SaveHandlerSource = [](CDocument*) {
                App->AddSaveHandler(new CFailingStage());
                return false;
            };
        }
        if (c.end == Throws)
            form->ANSICharsetItem->SetChecked(false);
        // While a box is up: the window still bears its name, and another
        // program's change of its file is reported.
        std::vector<std::string> captionsMeanwhile;
        bool changeReported = false;
        onBox = [&] {
            captionsMeanwhile.push_back(form->Caption());
            if (c.untitled || captionsMeanwhile.size() > 1)
                return;
            testsupport::WriteBytes(path, "changed by another program\n");
            changeReported = PumpUntil([] { return App->GetFileChangedForm() != nullptr; }, 3000);
        };
        answers = {IDNO};
        if (c.end == Throws) {
            EXPECT_THROW(form->SaveAs(), fw::Exception);
        } else {
            EXPECT_FALSE(form->SaveAs());
        }
        onBox = nullptr;
        SaveHandlerSource = nullptr;
        form->ANSICharsetItem->SetChecked(true);

        const std::vector<std::string> texts = BoxTexts();
        switch (c.end) {
        case Cancelled:
        case Throws:
            EXPECT_TRUE(texts.empty()) << texts.front();
            break;
        case AlreadyOpen:
            EXPECT_EQ(std::vector<std::string>{alreadyOpen}, texts);
            break;
        case Declined:
            EXPECT_EQ(std::vector<std::string>{ansiQuestion}, texts);
            break;
        case Failed:
            ASSERT_EQ(1u, texts.size());
            EXPECT_EQ(0u, texts[0].find("Failed to save document")) << texts[0];
            if (c.chosen == chosenLookAlike) {
                EXPECT_EQ(lookAlikeRefusal, texts[0]);
            }
            break;
        }
        for (const std::string& meanwhile : captionsMeanwhile)
            EXPECT_EQ(caption, meanwhile);
        if (!c.untitled && !captionsMeanwhile.empty()) {
            EXPECT_TRUE(changeReported) << "the file was not watched while the box was up";
            const TFileChangedForm* dialog = App->GetFileChangedForm();
            EXPECT_TRUE(dialog && dialog->Model().Rows().size() == 1 &&
                        dialog->Model().Rows()[0].path == before)
                << "the change is not reported for the document's file";
        }
        if (App->GetFileChangedForm()) {
            App->CloseFileChangedForm();
            Pump();
        }
        EXPECT_TRUE(document->Path == before);
        EXPECT_EQ(caption, form->Caption());
        EXPECT_EQ(!c.untitled, form->ReloadFileItem->Enabled());
        EXPECT_EQ(!c.untitled, document->Watched);
        EXPECT_EQ(!c.untitled, document->Listening);
        if (c.end == AlreadyOpen) {
            EXPECT_EQ(holder, App->FindDocument(qb::ToTString(c.chosen)));
        } else {
            EXPECT_EQ(nullptr, App->FindDocument(qb::ToTString(c.chosen)));
            EXPECT_TRUE(App->IsPathFree(qb::ToTString(c.chosen)));
        }
        if (!c.untitled) {
            EXPECT_EQ(document, App->FindDocument(before));
        }
        if (c.chosen == chosenLookAlike) {
            EXPECT_EQ("upper\n", testsupport::ReadBytes(upper));
            EXPECT_EQ("lower\n", testsupport::ReadBytes(lower));
        } else if (c.end != AlreadyOpen) {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(c.chosen.c_str()));
        }
        EXPECT_EQ("open\n", testsupport::ReadBytes(otherOpen));
        EXPECT_EQ(recentBefore, RecentPaths());
        form->SkipSavePrompt = true;
        form->Close();
        Pump();
    }
}

// While a Save As asks its questions, the document holds both its own file
// and the chosen one: opening either (a hand-off does not wait for the box)
// brings up this document instead of opening the file a second time.
// Declined, the Save As leaves the document with its path and watch.
TEST_F(FileCommandsTest, WhileASaveAsAsksTheDocumentHoldsBothFiles) {
    const std::wstring path = folder.Write(L"w.txt", "w\n");
    const std::wstring chosen = folder.Write(L"price.txt", "price\n");
    CDocument* document = Open(path);
    ASSERT_NE(nullptr, document);
    TForm1* form = document->Form;
    Type(form, L"\u03A9");
    fw::TSaveDialog::SetExecuteHandler([&](fw::TSaveDialog& dialog) {
        dialog.SetFileName(chosen);
        return true;
    });
    CDocument* openedOwn = nullptr;
    CDocument* openedChosen = nullptr;
    onBox = [&] {
        if (!openedOwn) {
            openedOwn = Open(path);
            openedChosen = Open(chosen);
        }
    };
    answers = {IDNO};
    EXPECT_FALSE(form->SaveAs());
    EXPECT_EQ(document, openedOwn);
    EXPECT_EQ(document, openedChosen);
    EXPECT_EQ(1, DocumentCount());
    EXPECT_EQ(path, qb::ToWide(document->Path));
    EXPECT_TRUE(document->Watched);
    EXPECT_EQ("w.txt* - Quillbox", form->Caption());
    EXPECT_TRUE(form->ReloadFileItem->Enabled());
    EXPECT_TRUE(App->IsPathFree(qb::ToTString(chosen)));
    EXPECT_EQ("price\n", testsupport::ReadBytes(chosen));

    // Answered Yes, the document takes the chosen file's name and watch.
    answers = {IDYES};
    EXPECT_TRUE(form->SaveAs());
    EXPECT_EQ(chosen, qb::ToWide(document->Path));
    EXPECT_EQ("price.txt - Quillbox", form->Caption());
    EXPECT_TRUE(document->Watched);
    EXPECT_EQ("?w\n", testsupport::ReadBytes(chosen));
    EXPECT_EQ("w\n", testsupport::ReadBytes(path));
    EXPECT_TRUE(App->IsPathFree(qb::ToTString(path)));
    EXPECT_EQ(document, App->FindDocument(qb::ToTString(chosen)));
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
