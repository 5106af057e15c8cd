/*
 * Checks TListView and TImageList against what the native list-view control actually holds. The
 * list is created without a parent, so each test picks when its window appears: options, columns
 * and items given before then are stored and must be copied into the window when it is made, and
 * those given after must be passed on at once. The static helpers read the window directly with
 * list-view and header messages, so the checks do not rest on the wrapper's own getters. A
 * randomised test compares list and window with a simple model after every edit; the others cover
 * user input, column minimums, checkbox events, index errors and image lists.
 */
#include "TestSupport.h"

#include "framework/Bitmap.h"
#include "framework/Exception.h"
#include "framework/Form.h"
#include "framework/ImageList.h"
#include "framework/ListView.h"

#include <commctrl.h>

#include <random>
#include <string>
#include <vector>

using namespace fw;

namespace {

class ListViewTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        form = new TForm(nullptr);
        form->SetClientSize(420, 300);
        list = new TListView(form);
        // No parent yet, so no window: tests call SetParent when they want the handle to exist.
        list->SetBounds(8, 8, 400, 200);
    }
    void TearDown() override {
        form->Free();
        FrameworkTest::TearDown();
    }

    // What the window shows.
    static std::wstring ShownText(HWND window, int item, int subItem) {
        // 256 units is ample: the random texts hold at most three parts of up to three characters,
        // nine units in all.
        wchar_t buffer[256] = {};
        LVITEMW lvi{};
        lvi.iSubItem = subItem;
        lvi.pszText = buffer;
        lvi.cchTextMax = 256;
        // The item goes in wParam and the sub-item in iSubItem; sub-item 0 is the caption.
        SendMessageW(window, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                     reinterpret_cast<LPARAM>(&lvi));
        return buffer;
    }
    static int ShownImage(HWND window, int item) {
        LVITEMW lvi{};
        lvi.mask = LVIF_IMAGE;
        lvi.iItem = item;
        SendMessageW(window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lvi));
        return lvi.iImage;
    }
    static bool ShownChecked(HWND window, int item) {
        UINT state = static_cast<UINT>(
            SendMessageW(window, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK));
        // The state image index sits in bits 12 to 15; with list-view check boxes 1 means
        // unchecked and 2 checked, so any other value counts as not checked.
        return (state >> 12) == 2;
    }
    static int ShownCount(HWND window) {
        return static_cast<int>(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
    }
    static RECT ItemRect(HWND window, int item) {
        RECT r{};
        // LVM_GETITEMRECT reads which part is wanted from left before filling the rectangle;
        // LVIR_LABEL asks for the label area.
        r.left = LVIR_LABEL;
        SendMessageW(window, LVM_GETITEMRECT, static_cast<WPARAM>(item),
                     reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static HWND Header(HWND window) {
        return reinterpret_cast<HWND>(SendMessageW(window, LVM_GETHEADER, 0, 0));
    }
    // A press of the left button on the header's divider right of column,
    // moved by dx, then let go.
    static void DragDivider(HWND window, int column, int dx) {
        HWND header = Header(window);
        RECT r{};
        SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&r));
        // One pixel inside the column's right edge lands on the divider, where a press starts a
        // resize rather than a column click.
        int x = r.right - 1, y = (r.top + r.bottom) / 2;
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        // Two moves, half way and then all the way, before the release at the final x; all are
        // sent, so they run at once, and Pump(1) then handles what they posted.
        SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx / 2, y));
        SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y));
        SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y));
        Pump(1);
    }
    static void ClickRow(HWND window, int item, bool twice = false) {
        RECT r = ItemRect(window, item);
        // Four pixels into the label at mid-height, clear of the check box and icon to its left.
        LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
        // Posted so they pass through the message loop like real input; the double click follows
        // the down, up, double-click, up order that Windows produces.
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(window, WM_LBUTTONUP, 0, at);
        if (twice) {
            PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            PostMessageW(window, WM_LBUTTONUP, 0, at);
        }
        Pump();
    }

    void ThreeColumns() {
        // Caption, width and minimum width; each column starts above its minimum, such as Status
        // at 68 with a floor of 60.
        list->AddColumn("Status", 68, 60);
        list->AddColumn("Name", 144, 128);
        list->AddColumn("Version", 72, 64);
    }

    TForm* form = nullptr;
    TListView* list = nullptr;
};

} // namespace

TEST_F(ListViewTest, StylesFollowTheOptionsBeforeAndAfterTheWindowExists) {
    list->SetRowSelect(true);
    list->SetHideSelection(false);
    list->SetColumnClick(false);
    list->SetParent(form);
    list->SetGridLines(true);
    list->SetCheckboxes(true);
    HWND window = list->Handle();
    LONG style = GetWindowLongW(window, GWL_STYLE);
    // Only report view is used, and single selection is on although no option asked for it.
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(style & LVS_SINGLESEL);
    EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
    // SetColumnClick(false) shows both as LVS_NOSORTHEADER on the list and as a missing
    // HDS_BUTTONS on its header.
    EXPECT_TRUE(style & LVS_NOSORTHEADER);
    EXPECT_FALSE(style & LVS_EDITLABELS) << "read-only";
    EXPECT_FALSE(GetWindowLongW(Header(window), GWL_STYLE) & HDS_BUTTONS);
    DWORD ex = static_cast<DWORD>(SendMessageW(window, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_TRUE(ex & LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(ex & LVS_EX_GRIDLINES);
    EXPECT_TRUE(ex & LVS_EX_CHECKBOXES);

    // The same options changed on a live window update its styles at once.
    list->SetHideSelection(true);
    list->SetGridLines(false);
    list->SetColumnClick(true);
    style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_FALSE(style & LVS_SHOWSELALWAYS);
    EXPECT_FALSE(style & LVS_NOSORTHEADER);
    EXPECT_TRUE(GetWindowLongW(Header(window), GWL_STYLE) & HDS_BUTTONS);
    ex = static_cast<DWORD>(SendMessageW(window, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_FALSE(ex & LVS_EX_GRIDLINES);
    EXPECT_TRUE(ex & LVS_EX_FULLROWSELECT);
}

TEST_F(ListViewTest, ItemsGivenBeforeTheWindowAreShownOnceItExists) {
    TImageList images(nullptr);
    TBitmap picture;
    picture.SetSize(16, 16);
    // Two pictures so that image index 1 is valid.
    images.Add(&picture);
    images.Add(&picture);
    list->SetSmallImages(&images);
    list->SetCheckboxes(true);
    list->AddColumn("File name", 180, 180);
    TListItem* a = list->AddItem("a.txt");
    a->AddSubItem("C:\\Texts");
    // With only one column at this point, the second sub-item has no column to show in.
    a->AddSubItem("beyond the columns");
    a->SetImageIndex(1);
    a->SetChecked(true);
    TListItem* b = list->AddItem(std::wstring(L"\u4E2D.txt"));
    list->SetItemIndex(1);
    // A column added after the items still lands at index 1 with its given width.
    list->AddColumn("Path", 200, 200);

    list->SetParent(form);
    HWND window = list->Handle();
    ASSERT_EQ(ShownCount(window), 2);
    EXPECT_EQ(ShownText(window, 0, 0), L"a.txt");
    EXPECT_EQ(ShownText(window, 0, 1), L"C:\\Texts");
    EXPECT_EQ(ShownText(window, 1, 0), L"\u4E2D.txt");
    // Caption gives the 8-bit form, where the character with no 8-bit form became a question mark,
    // while the window shows the full UTF-16 text.
    EXPECT_EQ(b->Caption(), "?.txt") << "the 8-bit form";
    EXPECT_EQ(ShownImage(window, 0), 1);
    // An item whose image was never set shows I_IMAGENONE rather than image 0.
    EXPECT_EQ(ShownImage(window, 1), I_IMAGENONE);
    EXPECT_TRUE(ShownChecked(window, 0));
    EXPECT_FALSE(ShownChecked(window, 1));
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->Selected(), b);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(window, LVM_GETIMAGELIST, LVSIL_SMALL, 0)),
              images.Handle());
    EXPECT_EQ(list->Column(1)->Width(), 200);
    wchar_t caption[32] = {};
    LVCOLUMNW lvc{};
    lvc.mask = LVCF_TEXT;
    lvc.pszText = caption;
    lvc.cchTextMax = 32;
    SendMessageW(window, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&lvc));
    EXPECT_EQ(std::wstring(caption), L"Path");

    // The third sub-item gets a column of its own later.
    list->AddColumn("More", 50);
    // A new column brings out a stored sub-item that had none before.
    EXPECT_EQ(ShownText(window, 0, 2), L"beyond the columns");
    // images lives on the stack and goes away when the test body returns, before TearDown frees
    // the form, so the list lets go of it first.
    list->SetSmallImages(nullptr);
    list->SetParent(nullptr);
}

// Every change through the items and the list, in random order, against a
// simple model of rows; the window must show the model after each step. The
// window is made part-way, so both the stored and the mirrored paths run.
TEST_F(ListViewTest, RandomEditsKeepTheWindowEqualToAModel) {
    struct Row {
        std::wstring caption;
        std::vector<std::wstring> subItems;
        int image;
        bool checked;
    };
    // A fixed seed makes every run take the same steps; SCOPED_TRACE prints it with the step
    // number so a failure can be found again.
    const unsigned seed = 20261212u;
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto text = [&]() {
        static const wchar_t* parts[] = {L"a", L"Bb", L"\u00E9", L"\u4E2D", L"x y", L""};
        std::wstring t;
        // pick(3) gives 0 to 2, so one to three parts, and the empty part lets a text be empty.
        for (int i = pick(3); i >= 0; --i)
            t += parts[pick(6)];
        return t;
    };

    ThreeColumns();
    list->SetCheckboxes(true);
    std::vector<Row> model;
    int selected = -1;
    TListItem* eventSelected = nullptr;
    int selectEvents = 0;
    // Tracks the selection the events imply; after each step it must equal list->Selected(), so
    // deselections caused by delete and clear must be reported too.
    list->OnSelectItem = [&](TObject*, TListItem* item, bool on) {
        ++selectEvents;
        if (on)
            eventSelected = item;
        else if (item == eventSelected)
            eventSelected = nullptr;
    };

    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        // Steps 0 to 59 run without a window, so only stored state changes; creation at step 60
        // must copy it all in, and later steps go to the live window.
        if (step == 60)
            list->SetParent(form);
        int n = static_cast<int>(model.size());
        // An empty list can only grow. Otherwise ops 0 to 8 are equally likely, and op 8 adds with
        // chance 7/8 and clears otherwise, so a clear comes about once in 72 steps and an add
        // about once in 5 (8/72 + 7/72).
        int op = pick(n == 0 ? 1 : 9);
        if (op == 0 || (op == 8 && pick(8) != 0)) {
            // Members of a braced list are evaluated left to right, so the draws come in a fixed
            // order under the seed; the image is -1 to 2, with -1 for none.
            Row row{text(), {}, pick(4) - 1, pick(2) == 1};
            TListItem* item = list->AddItem(row.caption);
            // Zero to two sub-items, which fits the three columns.
            for (int s = pick(3); s > 0; --s) {
                row.subItems.push_back(text());
                item->AddSubItem(row.subItems.back());
            }
            item->SetImageIndex(row.image);
            item->SetChecked(row.checked);
            model.push_back(row);
        } else if (op == 1) {
            int i = pick(n);
            list->DeleteItem(i);
            model.erase(model.begin() + i);
            // Deleting a row above the selected one moves its index down by one.
            if (selected == i)
                selected = -1;
            else if (selected > i)
                --selected;
        } else if (op == 2) {
            int i = pick(n);
            model[static_cast<size_t>(i)].caption = text();
            list->Item(i)->SetCaption(model[static_cast<size_t>(i)].caption);
        } else if (op == 3) {
            int i = pick(n);
            Row& row = model[static_cast<size_t>(i)];
            // Either rewrite an existing sub-item or add one while there are fewer than two; with
            // two already and a draw of 1 the step changes nothing.
            if (!row.subItems.empty() && pick(2) == 0) {
                int s = pick(static_cast<int>(row.subItems.size()));
                row.subItems[static_cast<size_t>(s)] = text();
                list->Item(i)->SetSubItem(s, row.subItems[static_cast<size_t>(s)]);
            } else if (row.subItems.size() < 2) {
                row.subItems.push_back(text());
                list->Item(i)->AddSubItem(row.subItems.back());
            }
        } else if (op == 4 || op == 5) {
            // -1 to n - 1, so some picks clear the selection.
            selected = pick(n + 1) - 1;
            list->SetItemIndex(selected);
        } else if (op == 6) {
            int i = pick(n);
            model[static_cast<size_t>(i)].checked = !model[static_cast<size_t>(i)].checked;
            list->Item(i)->SetChecked(model[static_cast<size_t>(i)].checked);
        } else if (op == 7) {
            int i = pick(n);
            // No image list is set, so only the stored index is compared.
            model[static_cast<size_t>(i)].image = pick(4) - 1;
            list->Item(i)->SetImageIndex(model[static_cast<size_t>(i)].image);
        } else {
            list->Clear();
            model.clear();
            selected = -1;
        }

        n = static_cast<int>(model.size());
        ASSERT_EQ(list->ItemCount(), n);
        ASSERT_EQ(list->ItemIndex(), selected);
        ASSERT_EQ(list->Selected(), eventSelected) << "the events tell where the selection is";
        bool shown = list->HandleAllocated();
        if (shown) {
            ASSERT_EQ(ShownCount(list->Handle()), n);
        }
        for (int i = 0; i < n; ++i) {
            const Row& row = model[static_cast<size_t>(i)];
            TListItem* item = list->Item(i);
            ASSERT_EQ(item->Index(), i);
            ASSERT_EQ(item->CaptionW(), row.caption);
            ASSERT_EQ(item->SubItemCount(), static_cast<int>(row.subItems.size()));
            ASSERT_EQ(item->Checked(), row.checked);
            ASSERT_EQ(item->ImageIndex(), row.image);
            ASSERT_EQ(item->Selected(), i == selected);
            if (!shown)
                continue;
            HWND window = list->Handle();
            ASSERT_EQ(ShownText(window, i, 0), row.caption);
            for (size_t s = 0; s < row.subItems.size(); ++s)
                ASSERT_EQ(ShownText(window, i, static_cast<int>(s) + 1), row.subItems[s]);
            ASSERT_EQ(ShownChecked(window, i), row.checked);
            // A negative index is shown as I_IMAGENONE.
            ASSERT_EQ(ShownImage(window, i), row.image < 0 ? I_IMAGENONE : row.image);
        }
    }
    // Shows the handler was called at all, so the comparisons against eventSelected were not all
    // trivially against nullptr.
    EXPECT_GT(selectEvents, 0);
}

TEST_F(ListViewTest, TheUsersClicksArrowsAndDoubleClicksSelectRows) {
    ThreeColumns();
    list->SetRowSelect(true);
    list->SetParent(form);
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        list->AddItem(name)->AddSubItem("1.0");
    form->Show();
    std::vector<std::pair<int, bool>> events;
    int doubleClicks = 0;
    list->OnSelectItem = [&](TObject* sender, TListItem* item, bool on) {
        EXPECT_EQ(sender, list);
        events.emplace_back(item->Index(), on);
    };
    list->OnDblClick = [&](TObject*) { ++doubleClicks; };
    HWND window = list->Handle();

    // Clicking a row selects it and reports a single selection event, with no deselection since
    // nothing was selected.
    ClickRow(window, 1);
    EXPECT_EQ(list->ItemIndex(), 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_pair(1, true));

    events.clear();
    list->SetFocus();
    PressKey(window, VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 2);
    // Moving the selection reports the old row's deselection before the new row's selection.
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
    PressKey(window, VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 2) << "the last row stays";
    PressKey(window, VK_UP);
    PressKey(window, VK_UP);
    EXPECT_EQ(list->ItemIndex(), 0);

    ClickRow(window, 2, true);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(list->ItemIndex(), 2);

    // The selected row going away is a deselection too.
    events.clear();
    list->DeleteItem(2);
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{2, false}}));
    EXPECT_EQ(list->ItemIndex(), -1);
    list->SetItemIndex(0);
    events.clear();
    list->Clear();
    // Clear reports the deselection of the selected row, here row 0.
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_EQ(list->Selected(), nullptr);
}

TEST_F(ListViewTest, ColumnsNeverGetNarrowerThanTheirMinimum) {
    ThreeColumns();
    list->AddItem("x")->AddSubItem("y");
    list->SetParent(form);
    form->Show();
    HWND window = list->Handle();
    struct Case {
        int column;
        int dx;
        int width;
    };
    // Drags add up per column: 68 - 30 = 38 is below 60 so 60, then 60 + 40 = 100, then 100 - 30 =
    // 70 which stays; column 1 goes from 144 - 100 = 44 up to 128, then 128 + 20 = 148; column 2
    // goes from 72 - 72 = 0 up to 64.
    const Case cases[] = {
        {0, -30, 60},                               // 68 dragged to 38: held at the minimum
        {0, 40, 100},                               // wider is fine
        {0, -30, 70},                               // narrower above the minimum too
        {1, -100, 128}, {1, 20, 148}, {2, -72, 64}, // dragged to nothing
    };
    for (const Case& c : cases) {
        DragDivider(window, c.column, c.dx);
        EXPECT_EQ(list->Column(c.column)->Width(), c.width)
            << "column " << c.column << " dragged by " << c.dx;
    }
    // A double click on the divider sizes the column to its short text.
    HWND header = Header(window);
    RECT r{};
    SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM(r.right - 1, (r.top + r.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
    Pump(1);
    EXPECT_GE(list->Column(1)->Width(), 128);

    // From code as well, and a raised minimum widens the column.
    list->Column(2)->SetWidth(10);
    // Widths set from code are clamped like drags: 10 becomes the minimum 64.
    EXPECT_EQ(list->Column(2)->Width(), 64);
    list->Column(2)->SetMinWidth(90);
    // Raising the minimum above the current width widens the column to that minimum.
    EXPECT_EQ(list->Column(2)->Width(), 90);
    list->Column(2)->SetWidth(120);
    EXPECT_EQ(list->Column(2)->Width(), 120);
    EXPECT_EQ(list->Column(0)->Index(), 0);
    EXPECT_EQ(list->Column(2)->Caption(), "Version");
}

TEST_F(ListViewTest, CheckBoxesReportTheUsersChangesAndThoseFromCode) {
    list->AddColumn("Plug-in", 150);
    list->SetCheckboxes(true);
    list->SetParent(form);
    TListItem* a = list->AddItem("Alpha");
    TListItem* b = list->AddItem("Beta");
    std::vector<std::pair<TListItem*, bool>> changes;
    list->OnItemChecked = [&](TObject*, TListItem* item) {
        changes.emplace_back(item, item->Checked());
    };
    b->SetChecked(true);
    // Setting the state it already has fires nothing.
    b->SetChecked(true);
    ASSERT_EQ(changes.size(), 1u) << "no change, no event";
    EXPECT_EQ(changes[0], std::make_pair(b, true));

    // Space on the focused row toggles its box.
    changes.clear();
    list->SetItemIndex(0);
    list->SetFocus();
    // Space goes to the control, which toggles the focused row's box; the change is reported like
    // one made from code.
    PressKey(list->Handle(), VK_SPACE);
    Pump();
    EXPECT_TRUE(a->Checked());
    EXPECT_TRUE(ShownChecked(list->Handle(), 0));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(a, true));

    // Turning the boxes off and on again keeps the items' states.
    changes.clear();
    // Turning the boxes off and on keeps the stored states, and the window shows them again
    // without change events.
    list->SetCheckboxes(false);
    list->SetCheckboxes(true);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(ShownChecked(list->Handle(), 0));
    EXPECT_TRUE(ShownChecked(list->Handle(), 1));
}

TEST_F(ListViewTest, BadIndicesAreRefused) {
    list->AddColumn("Name", 100);
    TListItem* item = list->AddItem("a");
    // Out-of-range indices throw: there is one item and one column, and the item has no sub-items,
    // so even sub-item 0 is out of range.
    EXPECT_THROW(list->Item(1), Exception);
    EXPECT_THROW(list->DeleteItem(-1), Exception);
    EXPECT_THROW(list->Column(1), Exception);
    EXPECT_THROW(item->SetSubItem(0, "b"), Exception);
    EXPECT_THROW(item->SubItem(0), Exception);
    // SetItemIndex does not throw; an index past the end clears the selection to -1.
    list->SetItemIndex(4);
    EXPECT_EQ(list->ItemIndex(), -1);
}

TEST(ImageList, PicturesKeepTheirColoursAndTheMaskColourIsTransparent) {
    TImageList images(nullptr);
    EXPECT_EQ(images.Width(), 16);
    TBitmap red;
    red.SetSize(16, 16);
    red.Canvas()->Brush().SetColor(clRed);
    red.Canvas()->FillRect(TRect(0, 0, 16, 16));
    TBitmap masked;
    masked.SetSize(16, 16);
    masked.Canvas()->Brush().SetColor(clBlue);
    masked.Canvas()->FillRect(TRect(0, 0, 16, 16));
    masked.Canvas()->Brush().SetColor(clGreen);
    masked.Canvas()->FillRect(TRect(0, 0, 8, 16));
    TBitmap strip;
    strip.SetSize(48, 16);

    EXPECT_EQ(images.Add(&red), 0);
    EXPECT_EQ(images.AddMasked(&masked, clGreen), 1);
    EXPECT_EQ(images.AddIcon(LoadIconW(nullptr, IDI_APPLICATION)), 2);
    // The 48-pixel strip splits into three 16-pixel pictures; Add returns the first index, 3, and
    // the count becomes 1 + 1 + 1 + 3 = 6.
    EXPECT_EQ(images.Add(&strip), 3) << "the first of three pictures";
    EXPECT_EQ(images.Count(), 6);

    TBitmap target;
    target.SetSize(16, 16);
    target.Canvas()->Brush().SetColor(clWhite);
    target.Canvas()->FillRect(TRect(0, 0, 16, 16));
    ImageList_Draw(images.Handle(), 0, target.Canvas()->Handle(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(target.Canvas()->Pixel(8, 8), ColorToRGB(clRed));
    // The brush is still white, so this clears the target for the next draw.
    target.Canvas()->FillRect(TRect(0, 0, 16, 16));
    // ILD_TRANSPARENT leaves the green half undrawn, so the white target shows at x = 2 while the
    // blue half is drawn at x = 12.
    ImageList_Draw(images.Handle(), 1, target.Canvas()->Handle(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(target.Canvas()->Pixel(2, 8), ColorToRGB(clWhite)) << "the mask colour";
    EXPECT_EQ(target.Canvas()->Pixel(12, 8), ColorToRGB(clBlue));

    TBitmap empty;
    // A bitmap never given a size and a null icon are both refused.
    EXPECT_THROW(images.Add(&empty), Exception);
    EXPECT_THROW(images.AddIcon(nullptr), Exception);
    images.Clear();
    EXPECT_EQ(images.Count(), 0);
}
