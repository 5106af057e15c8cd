// The dialogs show their texts whole: every label holds the text it shows
// (measured and as painted, with the font it draws with) and stays inside
// its parent, at the default font.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/forms/TConvertSpacesTabsForm.h"
#include "app/forms/TFileChangedForm.h"
#include "app/forms/TInvalidCharactersForm.h"
#include "app/forms/TMultiSaveConfirmForm.h"
#include "app/forms/TOpenOptionsForm.h"
#include "app/forms/TOptionsForm.h"
#include "framework/PageControl.h"
#include "tests/support/WindowChecks.h"

namespace {

// The fixture also stands as the IOptionsSite that TOptionsForm takes at construction (see the
// options case below), so the site's method gets an empty override here.
class DialogTextTest : public AppTest, public IOptionsSite {
protected:
    void ClearRecentDocuments() override {}
    // Shows form and lists its cut-off labels.
    std::string Clipped(fw::TForm& form) {
        // The form is shown and its messages pumped before the check, because the labels are
        // judged as painted as well as measured.
        form.Show();
        Pump();
        std::string text;
        // Each cut-off label becomes one line ending in a newline, so an empty result means no
        // fault and a failing check lists every fault at once.
        for (const std::wstring& fault : testsupport::ClippedLabels(form.Handle()))
            text += qb::WideToAnsiString(qb::ToTString(fault)) + "\n";
        return text;
    }
};

TEST_F(DialogTextTest, EveryDialogShowsItsLabelsWhole) {
    {
        TMultiSaveConfirmForm confirm(nullptr);
        confirm.AddFile(qb::ToTString(folder.PathOf(L"a.txt")));
        EXPECT_EQ("", Clipped(confirm)) << "multi-save confirmation";
    }
    {
        TConvertSpacesTabsForm convert(nullptr, 6, 0);
        EXPECT_EQ("", Clipped(convert)) << "indentation conversion";
    }
    {
        TInvalidCharactersForm invalid(nullptr);
        EXPECT_EQ("", Clipped(invalid)) << "invalid characters";
    }
    {
        TOpenOptionsForm options(nullptr);
        EXPECT_EQ("", Clipped(options)) << "format options";
    }
    {
        TOptionsForm options(nullptr, CRegistryOptions(key), *this);
        EXPECT_EQ("", Clipped(options)) << "options, first page";
        // Only the active page's labels are shown, so the second page is switched to and checked
        // in its own pass.
        options.PageControl1->SetActivePageIndex(1);
        EXPECT_EQ("", Clipped(options)) << "options, second page";
    }
}

TEST_F(DialogTextTest, TheFileChangedDialogShowsItsLabelsWhole) {
    folder.Write(L"alpha.txt", "original\n");
    CDocument* document = Open(L"alpha.txt");
    ASSERT_NE(nullptr, document);
    folder.Write(L"alpha.txt", "changed\n");
    // The file was rewritten on disk after it was opened, so reporting the change brings up the
    // file-changed dialog that is then fetched and checked.
    App->FileChanged(document);
    TFileChangedForm* dialog = App->GetFileChangedForm();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("", Clipped(*dialog));
    // The dialog is closed and messages pumped so it does not stay open into later tests.
    dialog->CloseDialog();
    Pump();
}

} // namespace
