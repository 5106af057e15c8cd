// The document window's Edit > Convert Leading Spaces and Edit > Convert
// Tabs items: 2, 4 or 8 spaces per tab, or a number asked for by Custom...
// Each conversion is one undoable edit of the window's editor.
#include "app/forms/TForm1.h"

#include "app/CQBApp.h"
#include "app/forms/TConvertSpacesTabsForm.h"
#include "app/logic/CInkwellIndentEditor.h"
#include "app/logic/CustomConversion.h"
#include "app/logic/IndentConversion.h"
#include "editor-control/view/JInkwell.h"
#include "framework/MenuItem.h"

void TForm1::ConvertItemClick(fw::TObject* sender) {
    struct SItem {
        fw::TMenuItem* TForm1::*item;
        EIndentMode mode;
        int amount; // 0: Custom...
    };
    static const SItem items[] = {
        {&TForm1::ConvertSpaces2Item, EIndentMode::LeadingSpaces, 2},
        {&TForm1::ConvertSpaces4Item, EIndentMode::LeadingSpaces, 4},
        {&TForm1::ConvertSpaces8Item, EIndentMode::LeadingSpaces, 8},
        {&TForm1::ConvertSpacesCustomItem, EIndentMode::LeadingSpaces, 0},
        {&TForm1::ConvertTabs2Item, EIndentMode::Tabs, 2},
        {&TForm1::ConvertTabs4Item, EIndentMode::Tabs, 4},
        {&TForm1::ConvertTabs8Item, EIndentMode::Tabs, 8},
        {&TForm1::ConvertTabsCustomItem, EIndentMode::Tabs, 0},
    };
    CInkwellIndentEditor editor(*Inkwell);
    for (const SItem& item : items) {
        if (sender != this->*item.item)
            continue;
        if (item.amount == 0) {
            CConvertSpacesTabsDialog dialog;
            ConvertWithCustomAmount(editor, *App->GetRegistryOptions(), item.mode, dialog);
        } else if (item.mode == EIndentMode::LeadingSpaces) {
            ConvertLeadingSpaces(editor, item.amount);
        } else {
            ConvertTabsToSpaces(editor, item.amount);
        }
        return;
    }
}
