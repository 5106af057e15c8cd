// The document window's menus, built from one table in the order the user
// sees them. Depth 0 entries are the menu bar's, deeper ones go under the
// last entry of the depth above.
#include "app/forms/TForm1.h"

#include "app/forms/CModalScope.h"

#include "framework/MainMenu.h"
#include "framework/MenuItem.h"

namespace {

using TField = fw::TMenuItem* TForm1::*;
using THandler = void (TForm1::*)(fw::TObject*);

// Bit flags for SMenuEntry::Flags, which BuildMenus reads. Group1 puts an item in group index 1;
// items without it keep the menu item's default group.
enum : unsigned { Radio = 1, Check = 2, Disabled = 4, AutoCheck = 8, Group1 = 16 };

// One row of MenuTable. Field names the form member that receives the created item; it is null for
// separators. Click is null for entries that only open a submenu.
struct SMenuEntry {
    int Depth;
    const char* Caption;
    TField Field;
    THandler Click;
    fw::TShortCut ShortCut;
    unsigned Flags;
};

// Ctrl('N') combines scCtrl with 'N' (78). The cast through unsigned char keeps a negative char
// from sign-extending into the modifier bits.
constexpr fw::TShortCut Ctrl(char key) {
    return static_cast<fw::TShortCut>(fw::scCtrl | static_cast<unsigned char>(key));
}

// Rows are in display order, and each row's depth may be at most one more than the row before it.
// Depth may not exceed 2 because BuildMenus has four parent slots. UpdatePluginsMenu keeps the
// first two items of the Plug-ins menu and rebuilds everything after them, so those two rows must
// stay first there.
const SMenuEntry MenuTable[] = {
    {0, "&File", &TForm1::FileMenu, nullptr, 0, 0},
    {1, "&New", &TForm1::NewItem, &TForm1::NewItemClick, Ctrl('N'), 0},
    {1, "&Open...", &TForm1::OpenItem, &TForm1::OpenItemClick, Ctrl('O'), 0},
    {1, "O&pen Recent", &TForm1::OpenRecentMenu, nullptr, 0, Disabled},
    {1, "-", nullptr, nullptr, 0, 0},
    {1, "&Save", &TForm1::SaveItem, &TForm1::SaveItemClick, Ctrl('S'), 0},
    {1, "Save &As...", &TForm1::SaveAsItem, &TForm1::SaveAsItemClick, 0, 0},
    {1, "&Reload File...", &TForm1::ReloadFileItem, &TForm1::ReloadFileItemClick, 0, 0},
    {1, "C&haracter Encoding", &TForm1::CharacterSet1, nullptr, 0, 0},
    {2, "&ANSI", &TForm1::ANSICharsetItem, &TForm1::ANSICharsetItemClick, 0, Radio | Check},
    {2, "UTF-1&6", &TForm1::UTF_16CharsetItem, &TForm1::UTF_16CharsetItemClick, 0, Radio},
    {2, "UTF-16 (&Big Endian)", &TForm1::UTF_16_BECharsetItem, &TForm1::UTF_16_BECharsetItemClick,
     0, Radio},
    {2, "UTF-&8", &TForm1::UTF_8CharsetItem, &TForm1::UTF_8CharsetItemClick, 0, Radio},
    {1, "N&ewline Format", &TForm1::Format1, nullptr, 0, 0},
    {2, "&Unix (\\n)", &TForm1::UnixNewlinesItem, &TForm1::UnixNewlinesItemClick, 0,
     Radio | Check | Group1},
    {2, "&Windows (\\r\\n)", &TForm1::WindowsNewlinesItem, &TForm1::WindowsNewlinesItemClick, 0,
     Radio | Group1},
    {2, "&Mac (\\r)", &TForm1::MacNewlinesItem, &TForm1::MacNewlinesItemClick, 0, Radio | Group1},
    {2, "-", nullptr, nullptr, 0, 0},
    {2, "&Include Trailing Newline", &TForm1::TrailingNewlineItem,
     &TForm1::TrailingNewlineItemClick, 0, AutoCheck | Group1},
    {1, "-", nullptr, nullptr, 0, 0},
    {1, "O&ptions...", &TForm1::OptionsItem, &TForm1::OptionsItemClick, 0, 0},
    {1, "-", nullptr, nullptr, 0, 0},
    {1, "&Close", &TForm1::QuitItem, &TForm1::QuitItemClick, Ctrl('Q'), 0},

    {0, "&Edit", &TForm1::EditMenu, nullptr, 0, 0},
    {1, "&Undo (Ctrl+Z)", &TForm1::UndoItem, &TForm1::UndoItemClick, 0, 0},
    {1, "&Redo (Shift+Ctrl+Z)", &TForm1::RedoItem, &TForm1::RedoItemClick, 0, 0},
    {1, "-", nullptr, nullptr, 0, 0},
    {1, "Cu&t (Ctrl+X)", &TForm1::CutItem, &TForm1::CutItemClick, 0, 0},
    {1, "&Copy (Ctrl+C)", &TForm1::CopyItem, &TForm1::CopyItemClick, 0, 0},
    {1, "&Paste (Ctrl+V)", &TForm1::PasteItem, &TForm1::PasteItemClick, 0, 0},
    {1, "De&lete (Del)", &TForm1::DeleteItem, &TForm1::DeleteItemClick, 0, 0},
    {1, "-", nullptr, nullptr, 0, 0},
    {1, "Select &All (Ctrl+A)", &TForm1::SelectAllItem, &TForm1::SelectAllItemClick, 0, 0},
    {1, "Time/&Date", &TForm1::TimeDateItem, &TForm1::TimeDateItemClick, 0, 0},
    {1, "-", nullptr, nullptr, 0, 0},
    {1, "&Search (Ctrl+E)", &TForm1::SearchItem, &TForm1::SearchItemClick, 0, 0},
    {1, "&Go To Line (Ctrl+G)", &TForm1::GotoLineItem, &TForm1::GotoLineItemClick, 0, 0},
    {1, "-", nullptr, nullptr, 0, 0},
    {1, "Convert Leading Spaces", &TForm1::ConvertLeadingSpaces1, nullptr, 0, 0},
    {2, "2 Spaces/Tab", &TForm1::ConvertSpaces2Item, &TForm1::ConvertItemClick, 0, 0},
    {2, "4 Spaces/Tab", &TForm1::ConvertSpaces4Item, &TForm1::ConvertItemClick, 0, 0},
    {2, "8 Spaces/Tab", &TForm1::ConvertSpaces8Item, &TForm1::ConvertItemClick, 0, 0},
    {2, "Custom...", &TForm1::ConvertSpacesCustomItem, &TForm1::ConvertItemClick, 0, 0},
    {1, "Convert Tabs", &TForm1::ConvertTabs1, nullptr, 0, 0},
    {2, "2 Spaces/Tab", &TForm1::ConvertTabs2Item, &TForm1::ConvertItemClick, 0, 0},
    {2, "4 Spaces/Tab", &TForm1::ConvertTabs4Item, &TForm1::ConvertItemClick, 0, 0},
    {2, "8 Spaces/Tab", &TForm1::ConvertTabs8Item, &TForm1::ConvertItemClick, 0, 0},
    {2, "Custom...", &TForm1::ConvertTabsCustomItem, &TForm1::ConvertItemClick, 0, 0},
    {1, "-", nullptr, nullptr, 0, 0},
    {1, "Clear Undo &Buffers", &TForm1::ClearUndoBuffersItem, &TForm1::ClearUndoBuffersItemClick, 0,
     0},

    {0, "&Plug-ins", &TForm1::PluginsMenu, nullptr, 0, 0},
    {1, "&Manage Plug-ins", &TForm1::ManagePluginsItem, &TForm1::ManagePluginsItemClick, 0, 0},
    {1, "-", nullptr, nullptr, 0, 0},

    {0, "&Help", &TForm1::Help1, nullptr, 0, 0},
    {1, "Help &Contents", &TForm1::HelpContentsItem, &TForm1::HelpContentsItemClick, VK_F1, 0},
};

} // namespace

// Builds the menus in one pass over MenuTable. parents[d] is the item that rows of depth d are
// added to. Each new item becomes parents[d+1]. For example, "&File" (depth 0) is added to the
// menu bar and becomes parents[1], so "&New" (depth 1) lands under it. Later, "C&haracter
// Encoding" replaces parents[2], so "&ANSI" goes under it.
void TForm1::BuildMenus() {
    MainMenu1 = new fw::TMainMenu(this);
    // Slot 0 is the menu bar's root item. Deeper slots are filled as the rows arrive.
    fw::TMenuItem* parents[4] = {MainMenu1->Items(), nullptr, nullptr, nullptr};
    for (const SMenuEntry& entry : MenuTable) {
        fw::TMenuItem* item = new fw::TMenuItem(this);
        item->SetCaption(entry.Caption);
        if (entry.Flags & Group1)
            item->SetGroupIndex(1);
        item->SetRadioItem((entry.Flags & Radio) != 0);
        item->SetChecked((entry.Flags & Check) != 0);
        item->SetAutoCheck((entry.Flags & AutoCheck) != 0);
        // Disabled is the only flag that turns a property off, so the test is inverted.
        item->SetEnabled((entry.Flags & Disabled) == 0);
        item->SetShortCut(entry.ShortCut);
        // Clicks are bound through CModalScope::Command rather than directly to the member
        // function.
        if (entry.Click)
            item->OnClick = CModalScope::Command(this, entry.Click);
        // Storing the item in its form member lets other code reach it later, for example
        // SetPluginBusyItems toggling QuitItem and EditMenu.
        if (entry.Field)
            this->*entry.Field = item;
        parents[entry.Depth]->Add(item);
        // Every item, separators included, becomes the parent for the next deeper row. A separator
        // is never followed by a deeper row, so its slot is simply overwritten later.
        parents[entry.Depth + 1] = item;
    }
    // The menu is attached only after the whole tree has been built.
    SetMenu(MainMenu1);
}
