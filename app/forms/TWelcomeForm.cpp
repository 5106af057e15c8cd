/*
 * Builds the welcome window: a New and an Open button whose pictures are drawn with GDI calls, the
 * list of recent documents, and a Quit button. New, Open, a double-click or Enter in the list, the
 * keys N, O and Q, and files dropped on the window all hand their work to App. While documents are
 * open, closing the window only hides it. The recent list is refilled on show or on refresh,
 * following the RecentListDirty flag.
 */
#include "app/forms/TWelcomeForm.h"

#include "app/AppStrings.h"
#include "app/CQBApp.h"
#include "app/logic/CRecentDocument.h"
#include "framework/Button.h"
#include "framework/Canvas.h"
#include "framework/Label.h"
#include "framework/ListBox.h"
#include "framework/Screen.h"
#include "framework/SpeedButton.h"

#include <shellapi.h>

// The welcome window pointer starts null. TOpenOptionsForm::CreateParams reads it to parent its
// dialog.
TWelcomeForm* WelcomeForm = nullptr;

namespace {

// The two button pictures, drawn in code: a sheet of paper with a folded
// corner (and a star for "new"), and an opened folder.
void DrawSheet(fw::TCanvas& canvas, const fw::TRect& r, bool star) {
    HDC dc = canvas.Handle();
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // The sheet fills the middle half of the width and three quarters of the height. For a 48 by
    // 48 rect that is x 12 to 36 and y 6 to 42, with a fold of 8.
    const int left = r.Left + w / 4, right = r.Right - w / 4;
    const int top = r.Top + h / 8, bottom = r.Bottom - h / 8;
    const int fold = w / 6;
    POINT sheet[] = {
        {left, top}, {right - fold, top}, {right, top + fold}, {right, bottom}, {left, bottom}};
    HBRUSH paper = CreateSolidBrush(RGB(255, 255, 255));
    HPEN outline = CreatePen(PS_SOLID, 1, RGB(64, 64, 64));
    HGDIOBJ oldBrush = SelectObject(dc, paper);
    HGDIOBJ oldPen = SelectObject(dc, outline);
    Polygon(dc, sheet, 5);
    POINT corner[] = {{right - fold, top}, {right - fold, top + fold}, {right, top + fold}};
    Polyline(dc, corner, 3);
    // Text lines are drawn every 4 units below the fold; in the 48 by 48 example they fall at y
    // 18, 22, 26, 30 and 34.
    for (int y = top + fold + 4; y < bottom - 4; y += 4) {
        MoveToEx(dc, left + 4, y, nullptr);
        LineTo(dc, right - 4, y);
    }
    if (star) {
        HBRUSH gold = CreateSolidBrush(RGB(255, 200, 0));
        SelectObject(dc, gold);
        // The star's eight points alternate between the radius s and s / 3 around a centre near
        // the sheet's top-left corner. For a width of 48, s is 6 and the inner radius is 2.
        const int cx = left + 2, cy = top + 2, s = w / 8;
        POINT points[] = {
            {cx, cy - s}, {cx + s / 3, cy - s / 3}, {cx + s, cy}, {cx + s / 3, cy + s / 3},
            {cx, cy + s}, {cx - s / 3, cy + s / 3}, {cx - s, cy}, {cx - s / 3, cy - s / 3}};
        Polygon(dc, points, 8);
        // The paper brush goes back in before the gold one is deleted, so no brush is deleted
        // while it is selected into the DC.
        SelectObject(dc, paper);
        DeleteObject(gold);
    }
    // The DC's own pen and brush are restored before the created ones are deleted, for the same
    // reason.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(paper);
    DeleteObject(outline);
}

void DrawFolder(fw::TCanvas& canvas, const fw::TRect& r) {
    HDC dc = canvas.Handle();
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    const int left = r.Left + w / 8, right = r.Right - w / 8;
    const int top = r.Top + h / 4, bottom = r.Bottom - h / 5;
    HPEN outline = CreatePen(PS_SOLID, 1, RGB(96, 64, 0));
    HBRUSH back = CreateSolidBrush(RGB(220, 170, 60));
    HBRUSH front = CreateSolidBrush(RGB(250, 210, 100));
    HGDIOBJ oldPen = SelectObject(dc, outline);
    HGDIOBJ oldBrush = SelectObject(dc, back);
    POINT body[] = {{left, top},           {left + w / 5, top}, {left + w / 4, top + h / 10},
                    {right, top + h / 10}, {right, bottom},     {left, bottom}};
    Polygon(dc, body, 6);
    SelectObject(dc, front);
    // The lid's upper edge reaches r.Right - 2, past the body's right side, which tilts it forward
    // like an opened folder.
    POINT lid[] = {
        {left + w / 8, top + h / 4}, {r.Right - 2, top + h / 4}, {right, bottom}, {left, bottom}};
    Polygon(dc, lid, 4);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(outline);
    DeleteObject(back);
    DeleteObject(front);
}

} // namespace

TWelcomeForm::TWelcomeForm(fw::TComponent* owner) : fw::TForm(owner) {
    SetVisible(false);
    SetText("Quillbox");
    Font().SetName("Arial");
    Font().SetHeight(-13);
    SetBorderStyle(fw::bsSingle);
    SetBorderIcons(fw::biSystemMenu);
    SetPosition(fw::poScreenCenter);
    // With key preview on, FormKeyPress sees the N, O and Q keys even while a child control has
    // the focus.
    SetKeyPreview(true);
    SetClientSize(fw::ScaleX(321), fw::ScaleY(353));
    // Centred now, not at the first show: the open dialog is placed over
    // its owner, this window, which may not have been shown yet.
    ApplyPosition();

    NewBtn = new fw::TSpeedButton(this);
    NewBtn->SetParent(this);
    NewBtn->SetBounds(fw::ScaleX(16), fw::ScaleY(16), fw::ScaleX(49), fw::ScaleY(49));
    NewBtn->OnDrawGlyph = [](fw::TCanvas& canvas, const fw::TRect& r) {
        DrawSheet(canvas, r, true);
    };
    NewBtn->OnClick = fw::Bind(this, &TWelcomeForm::NewBtnClick);
    Label1 = new fw::TLabel(this);
    Label1->SetParent(this);
    Label1->SetText("New Document");
    Label1->SetBounds(fw::ScaleX(76), fw::ScaleY(33), fw::ScaleX(130), fw::ScaleY(16));

    OpenBtn = new fw::TSpeedButton(this);
    OpenBtn->SetParent(this);
    OpenBtn->SetBounds(fw::ScaleX(16), fw::ScaleY(72), fw::ScaleX(49), fw::ScaleY(49));
    OpenBtn->OnDrawGlyph = [](fw::TCanvas& canvas, const fw::TRect& r) { DrawFolder(canvas, r); };
    OpenBtn->OnClick = fw::Bind(this, &TWelcomeForm::OpenBtnClick);
    Label2 = new fw::TLabel(this);
    Label2->SetParent(this);
    Label2->SetText("Open Document");
    Label2->SetBounds(fw::ScaleX(76), fw::ScaleY(89), fw::ScaleX(130), fw::ScaleY(16));

    Label3 = new fw::TLabel(this);
    Label3->SetParent(this);
    Label3->SetText("Recent Documents:");
    Label3->SetBounds(fw::ScaleX(16), fw::ScaleY(136), fw::ScaleX(120), fw::ScaleY(16));

    DocumentList = new fw::TListBox(this);
    DocumentList->SetParent(this);
    DocumentList->SetBounds(fw::ScaleX(16), fw::ScaleY(156), fw::ScaleX(289), fw::ScaleY(134));
    DocumentList->SetTabStop(true);
    DocumentList->OnDblClick = fw::Bind(this, &TWelcomeForm::DocumentListDblClick);
    DocumentList->OnKeyPress = fw::Bind(this, &TWelcomeForm::DocumentListKeyPress);

    Label4 = new fw::TLabel(this);
    Label4->SetParent(this);
    Label4->SetText("(Double-click filename to open)");
    Label4->SetBounds(fw::ScaleX(16), fw::ScaleY(294), fw::ScaleX(200), fw::ScaleY(16));

    QuitBtn = new fw::TButton(this);
    QuitBtn->SetParent(this);
    QuitBtn->SetText("Quit");
    QuitBtn->SetCancel(true);
    QuitBtn->SetTabStop(true);
    QuitBtn->SetBounds(fw::ScaleX(230), fw::ScaleY(318), fw::ScaleX(75), fw::ScaleY(25));
    QuitBtn->OnClick = fw::Bind(this, &TWelcomeForm::QuitBtnClick);

    OnCloseQuery = fw::Bind(this, &TWelcomeForm::FormCloseQuery);
    OnShow = fw::Bind(this, &TWelcomeForm::FormShow);
    OnActivate = fw::Bind(this, &TWelcomeForm::FormActivate);
    OnKeyPress = fw::Bind(this, &TWelcomeForm::FormKeyPress);
    // Marked dirty so the first show fills the recent list.
    RecentListDirty = true;
    // Registers the window for WM_DROPFILES, which Dispatch handles; the destructor withdraws the
    // registration while the handle exists.
    DragAcceptFiles(Handle(), TRUE);
}

TWelcomeForm::~TWelcomeForm() {
    if (HandleAllocated())
        DragAcceptFiles(Handle(), FALSE);
}

void TWelcomeForm::CreateParams(fw::TCreateParams& params) {
    fw::TForm::CreateParams(params);
    // WS_EX_APPWINDOW gives the window its own taskbar button.
    params.ExStyle |= WS_EX_APPWINDOW;
}

void TWelcomeForm::Dispatch(fw::TMessage& message) {
    switch (message.Msg) {
    case WM_QUERYENDSESSION:
        // Agree to the end of the logon without the close question (which
        // would only hide the window and refuse).
        message.Result = 1;
        return;
    case WM_DROPFILES:
        // The drop handle goes to App, and returning 0 tells Windows the message was processed.
        App->DropFiles(reinterpret_cast<HDROP>(message.WParam));
        message.Result = 0;
        return;
    default:
        fw::TForm::Dispatch(message);
    }
}

void TWelcomeForm::FormCloseQuery(fw::TObject*, bool& canClose) {
    // With documents open, the window just hides and the close is refused. With no documents, or
    // without App, the close goes ahead.
    if (App && App->GetDocuments()._GetCount() > 0) {
        Hide();
        canClose = false;
    }
}

void TWelcomeForm::FormShow(fw::TObject*) {
    if (RecentListDirty)
        FillRecentList();
}

void TWelcomeForm::FillRecentList() {
    RecentListDirty = false;
    DocumentList->Clear();
    const tlib::TArray<CRecentDocument>& recent = App->GetRecentDocuments();
    // The list is filled in the order of App's recent documents, so a list index is also a
    // recent-document index for OpenSelected.
    for (int32_t i = 0; i < recent._GetCount(); ++i)
        DocumentList->Add(qb::WideToAnsiString(recent[i].Name));
}

void TWelcomeForm::RefreshRecentList() {
    // While the window is hidden this only marks the list, and FormShow fills it at the next show.
    RecentListDirty = true;
    if (Visible())
        FillRecentList();
}

void TWelcomeForm::FormActivate(fw::TObject*) {
    if (App)
        App->WindowActivated();
}

void TWelcomeForm::FormKeyPress(fw::TObject*, wchar_t& key) {
    // towlower makes Q and q alike. Setting key to 0 keeps a handled key from going any further.
    switch (towlower(key)) {
    case L'q':
        key = 0;
        Close();
        break;
    case L'n':
        key = 0;
        NewDocument();
        break;
    case L'o':
        key = 0;
        OpenDocument();
        break;
    default:
        break;
    }
}

void TWelcomeForm::NewBtnClick(fw::TObject*) {
    NewDocument();
}

void TWelcomeForm::OpenBtnClick(fw::TObject*) {
    OpenDocument();
}

void TWelcomeForm::QuitBtnClick(fw::TObject*) {
    Close();
}

void TWelcomeForm::NewDocument() {
    // The welcome window hides before the new document window is shown.
    Hide();
    App->ShowNewDocument();
}

void TWelcomeForm::OpenDocument() {
    App->OpenDocumentDialog(true);
}

void TWelcomeForm::DocumentListDblClick(fw::TObject*) {
    OpenSelected();
}

void TWelcomeForm::DocumentListKeyPress(fw::TObject*, wchar_t& key) {
    // 13 is the carriage return that the Enter key produces.
    if (key == 13) {
        key = 0;
        OpenSelected();
    }
}

void TWelcomeForm::OpenSelected() {
    int index = DocumentList->ItemIndex();
    // An index below 0 means nothing is selected, and then nothing opens.
    if (index >= 0)
        App->OpenRecentDocument(index, true);
}
