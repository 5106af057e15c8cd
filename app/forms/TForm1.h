// TForm1: the document window. One top-level window per open document, with
// its own taskbar button, holding one editor control (JInkwell) that fills
// the client area, a status bar with the cursor position and the main menu.
//
// Its CDocument creates it hidden and points to it; the window points back,
// frees itself when it is closed and then asks CQBApp to delete the record.
//
// Construction is in two phases: the constructor builds the window (menus,
// editor, status bar, placement, default formats of a new document), then
// the document calls LoadInitialFile for a file. A failed or cancelled load
// leaves by its exception and the document frees the window; no message
// reaches a half-built window in between.
//
// The methods live in files by topic:
//   TForm1.cpp         construction, placement, form events, drops
//   TForm1Menus.cpp    the menus, built from a table
//   TForm1Texts.cpp    caption, status bar, F5, Open Recent, undo state
//   TForm1Commands.cpp Edit, format items, Help, file-changed actions
//   TForm1Convert.cpp  Edit > Convert (spaces and tabs)
//   TForm1Files.cpp    loading, reloading, the time stamp, saving and the
//                      File commands (BlockEditing ... QuitItemClick)
//   TForm1Plugins.cpp  the plug-in menu, its services and the busy state
#pragma once

#include "base/TFastArray.h"
#include "base/TString.h"
#include "base/TStringMap.h"
#include "framework/Form.h"
#include "framework/ShortCut.h"
#include "plugin-host/CShortcutKey.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDocument;
class CMenu;
class CPluginMenu;
class IMenuPlugin;
class JInkwell;

namespace fw {
class TMainMenu;
class TMenuItem;
class TStatusBar;
class TSaveDialog;
class TPanel;
class TLabel;
class TButton;
} // namespace fw

// One command, check or radio item that the window made for a plug-in.
struct CMenuItemInfo {
    IMenuPlugin* Plugin;
    tlib::TString Name;
    fw::TMenuItem* Item;
};

// Posted to a document window to run a reload that waited for a plug-in.
constexpr UINT WM_QB_PLUGIN_RELOAD = WM_APP + 0x0151;
// Posted to a document window to apply a file-change action that waited for
// its modal loop (CModalScope).
constexpr UINT WM_QB_FILE_CHANGE_ACTION = WM_APP + 0x0152;

class TForm1 : public fw::TForm {
public:
    TForm1(fw::TComponent* owner, CDocument* document, uint8_t charsetLoadMethod,
           uint8_t newlineLoadMethod, uint8_t trailingNewlineLoadMethod,
           uint8_t invalidCharactersMethod);
    ~TForm1() override;

    // Loads the document's file for the first time; throws
    // CLoadCancelledException when the user cancelled, and the loader's
    // exception when it failed.
    void LoadInitialFile();

    void UpdateTitle();
    void SetDocumentName(const std::string& name);
    void UpdateCaption();
    void ApplyF5Shortcut();
    void UpdateRecentMenu();
    void UpdatePluginsMenu();
    void DetachFromFile();
    void CloseWithoutSaving();
    void MarkChanged();

    // --- Loading and saving (the file code) ---------------------------------
    // One more, or one less, reason for the editor to be blocked (a save, a
    // plug-in's background operation): it is blocked while there is one.
    void BlockEditing();
    void UnblockEditing();
    int GetEditBlockers() const { return EditBlockers; }
    // true when the user cancelled.
    bool LoadFile(bool mayAsk);
    void ReloadFile(bool mayAsk);
    tlib::TString GetStoredFileName(const tlib::TString& path);
    tlib::TString GetTimeDateStamp();
    // true when the file was written completely.
    bool SaveFile();
    // The save of a Save As: writes the file the document has claimed
    // (CDocument::ClaimSaveAsPath) and, once it is written, gives the
    // document and the window its name. true when the file was written.
    bool SaveFileAs();
    // true when the document was saved; false when the user declined or the
    // save failed (the failure has been shown).
    bool Save();
    bool SaveAs();
    void ReloadFileItemClick(fw::TObject* sender);
    void TimeDateItemClick(fw::TObject* sender);
    void SaveItemClick(fw::TObject* sender);
    void SaveAsItemClick(fw::TObject* sender);
    void NewItemClick(fw::TObject* sender);
    void OpenItemClick(fw::TObject* sender);
    void QuitItemClick(fw::TObject* sender);

    // --- Designed components ------------------------------------------------
    fw::TMainMenu* MainMenu1 = nullptr;
    fw::TMenuItem* FileMenu = nullptr;
    fw::TMenuItem* NewItem = nullptr;
    fw::TMenuItem* OpenItem = nullptr;
    fw::TMenuItem* OpenRecentMenu = nullptr;
    fw::TMenuItem* SaveItem = nullptr;
    fw::TMenuItem* SaveAsItem = nullptr;
    fw::TMenuItem* ReloadFileItem = nullptr;
    fw::TMenuItem* CharacterSet1 = nullptr;
    fw::TMenuItem* ANSICharsetItem = nullptr;
    fw::TMenuItem* UTF_16CharsetItem = nullptr;
    fw::TMenuItem* UTF_16_BECharsetItem = nullptr;
    fw::TMenuItem* UTF_8CharsetItem = nullptr;
    fw::TMenuItem* Format1 = nullptr;
    fw::TMenuItem* UnixNewlinesItem = nullptr;
    fw::TMenuItem* WindowsNewlinesItem = nullptr;
    fw::TMenuItem* MacNewlinesItem = nullptr;
    fw::TMenuItem* TrailingNewlineItem = nullptr;
    fw::TMenuItem* OptionsItem = nullptr;
    fw::TMenuItem* QuitItem = nullptr;
    fw::TMenuItem* EditMenu = nullptr;
    fw::TMenuItem* UndoItem = nullptr;
    fw::TMenuItem* RedoItem = nullptr;
    fw::TMenuItem* CutItem = nullptr;
    fw::TMenuItem* CopyItem = nullptr;
    fw::TMenuItem* PasteItem = nullptr;
    fw::TMenuItem* DeleteItem = nullptr;
    fw::TMenuItem* SelectAllItem = nullptr;
    fw::TMenuItem* TimeDateItem = nullptr;
    fw::TMenuItem* SearchItem = nullptr;
    fw::TMenuItem* GotoLineItem = nullptr;
    fw::TMenuItem* ConvertLeadingSpaces1 = nullptr;
    fw::TMenuItem* ConvertSpaces2Item = nullptr;
    fw::TMenuItem* ConvertSpaces4Item = nullptr;
    fw::TMenuItem* ConvertSpaces8Item = nullptr;
    fw::TMenuItem* ConvertSpacesCustomItem = nullptr;
    fw::TMenuItem* ConvertTabs1 = nullptr;
    fw::TMenuItem* ConvertTabs2Item = nullptr;
    fw::TMenuItem* ConvertTabs4Item = nullptr;
    fw::TMenuItem* ConvertTabs8Item = nullptr;
    fw::TMenuItem* ConvertTabsCustomItem = nullptr;
    fw::TMenuItem* ClearUndoBuffersItem = nullptr;
    fw::TMenuItem* PluginsMenu = nullptr;
    fw::TMenuItem* ManagePluginsItem = nullptr;
    fw::TMenuItem* Help1 = nullptr;
    fw::TMenuItem* HelpContentsItem = nullptr;
    fw::TSaveDialog* SaveDialog = nullptr;
    fw::TStatusBar* StatusBar = nullptr;
    JInkwell* Inkwell = nullptr;
    fw::TPanel* PluginInterruptArea = nullptr;
    fw::TLabel* PluginNameLbl = nullptr;
    fw::TButton* PluginInterruptBtn = nullptr;

    // --- Fields -------------------------------------------------------------
    CDocument* Document;
    uint8_t CharsetLoadMethod = 0;
    uint8_t NewlineLoadMethod = 0;
    uint8_t TrailingNewlineLoadMethod = 0;
    uint8_t InvalidCharactersMethod = 0;
    HANDLE InterruptEvent = nullptr;
    bool SkipSavePrompt = false;
    bool RemoveFromFileChangedForm = true;

    // --- Handlers -----------------------------------------------------------
    void InkwellCursorMove(fw::TObject* sender, int line, int character, int column);
    void InkwellChangedChange(fw::TObject* sender, bool changed, bool textChanged);
    void InkwellUndoStateChange(fw::TObject* sender, bool canUndo, bool canRedo);
    void FormActivate(fw::TObject* sender);
    void FormCloseQuery(fw::TObject* sender, bool& canClose);
    void FormClose(fw::TObject* sender, fw::TCloseAction& action);
    void UndoItemClick(fw::TObject* sender);
    void RedoItemClick(fw::TObject* sender);
    void CutItemClick(fw::TObject* sender);
    void CopyItemClick(fw::TObject* sender);
    void PasteItemClick(fw::TObject* sender);
    void DeleteItemClick(fw::TObject* sender);
    void SelectAllItemClick(fw::TObject* sender);
    void SearchItemClick(fw::TObject* sender);
    void GotoLineItemClick(fw::TObject* sender);
    void ClearUndoBuffersItemClick(fw::TObject* sender);
    void ANSICharsetItemClick(fw::TObject* sender);
    void UTF_16CharsetItemClick(fw::TObject* sender);
    void UTF_16_BECharsetItemClick(fw::TObject* sender);
    void UTF_8CharsetItemClick(fw::TObject* sender);
    void UnixNewlinesItemClick(fw::TObject* sender);
    void WindowsNewlinesItemClick(fw::TObject* sender);
    void MacNewlinesItemClick(fw::TObject* sender);
    void TrailingNewlineItemClick(fw::TObject* sender);
    void OptionsItemClick(fw::TObject* sender);
    void HelpContentsItemClick(fw::TObject* sender);
    void RecentItemClick(fw::TObject* sender);
    void ConvertItemClick(fw::TObject* sender);

    // --- Plug-in menu, services and busy state (TForm1Plugins.cpp) ---------
    static fw::TShortCut GetShortcut(const CShortcutKey& key);
    void ManagePluginsItemClick(fw::TObject* sender);
    void PluginSingleItemClick(fw::TObject* sender);
    void PluginCommandItemClick(fw::TObject* sender);
    void PluginCheckItemClick(fw::TObject* sender);
    void PluginRadioMenuItemClick(fw::TObject* sender);
    void PluginInterruptBtnClick(fw::TObject* sender);
    fw::TMenuItem* GetMenuItem(IMenuPlugin* plugin, const tlib::TString& name);
    tlib::TString GetPluginMenuItemName(fw::TMenuItem* item);
    bool IsPluginMenuItemChecked(IMenuPlugin* plugin, const tlib::TString& name);
    void SetPluginMenuItemChecked(IMenuPlugin* plugin, const tlib::TString& name, bool checked);
    tlib::TString GetSelectedPluginRadioItem(IMenuPlugin* plugin, const tlib::TString& name);
    void SetSelectedPluginRadioItem(IMenuPlugin* plugin, const tlib::TString& name);
    void StartPluginOperation(IMenuPlugin* plugin, HANDLE interruptEvent);
    void EndPluginOperation();
    // True when a plug-in uses the document (a background operation, or a
    // call on the stack below a nested message loop): the close is
    // remembered, the operation asked to stop, and the window closes when
    // the use has ended.
    bool DeferCloseForPlugin();
    // A plug-in uses the document now: an operation runs on it, or a call
    // concerning it is on the stack below a nested message loop.
    bool IsInUseByPlugin() const;
    // The file-changed dialog's Reload while a plug-in uses the document:
    // remembered like a close, the operation asked to stop, and applied
    // when the use has ended. True when deferred.
    bool DeferReloadForPlugin();
    // Both: sets pending and asks a running operation to stop while the
    // document is in use; false (nothing remembered) otherwise.
    bool DeferForPlugin(bool& pending);
    bool PluginReloadPending = false;
    // True (and the user told) while a plug-in call on the stack uses the
    // document: a save or reload must not run under it.
    bool RefusePluginDocumentUse();
    // True (and the user told) when a save must not begin: a plug-in call
    // uses the document, or a plug-in whose save handler the save would
    // call is still in a call. Asked before the save dialog and before the
    // save itself.
    bool RefusePluginSave();
    bool PluginClosePending = false;
    std::vector<CMenuItemInfo> PluginMenuItems;
    uint32_t PluginMenuGeneration = 0;

    void Dispatch(fw::TMessage& message) override;

protected:
    void CreateParams(fw::TCreateParams& params) override;

private:
    // SaveFile and SaveFileAs: writes target; a Save As then gives the
    // document the name it claimed.
    bool WriteDocument(const tlib::TString& target, bool saveAs);
    void BuildMenus();
    void BuildControls();
    void PlaceWindow();
    void ApplyNewDocumentFormats();
    void CheckFormatItem(fw::TMenuItem* item);
    void WMDropFiles(fw::TMessage& message);
    // Another program asks for the document's name as the user wrote it
    // (app/DocumentNameQuery.h).
    void AnswerDocumentName(fw::TMessage& message);
    void FillPluginMenu(fw::TMenuItem* parent, IMenuPlugin* plugin, CPluginMenu* menus, CMenu* menu,
                        const tlib::TStringMap<CShortcutKey>& keys, int depth);
    void AssignPluginShortcut(fw::TMenuItem* item, const tlib::TStringMap<CShortcutKey>& keys,
                              const tlib::TString& name);
    bool PluginClickAllowed();
    // True (and the user told) when a plug-in call on the stack forbids it.
    bool RefusePluginReentry(IMenuPlugin* plugin);
    void ResumePendingClose();
    void ShowPluginResult(uint8_t result);
    // Calls into plugin for this document under the in-use guard, then runs
    // what waited for the call to end; the call's click result.
    uint8_t CallPlugin(IMenuPlugin* plugin, const std::function<uint8_t()>& call);
    // After a plug-in changed the text (the editor's change count differs
    // from changesBefore) the view shows the cursor, or the text of its line
    // when the edit left the cursor beyond the line's end.
    void ShowCursorAfterPluginEdit(unsigned changesBefore);
    // The editor's change count when a background operation started.
    unsigned PluginOperationChanges = 0;
    // The clicked item's record, copied into call, when a click may call its
    // plug-in now (clicks allowed, the item current, no re-entry); false
    // (with any refusal shown) otherwise.
    bool PluginItemToCall(fw::TObject* sender, CMenuItemInfo& call);
    const CMenuItemInfo* ClickedInfo(fw::TObject* sender);
    fw::TMenuItem* CheckedRadioSibling(fw::TMenuItem* item);
    uint32_t PluginItemKind(IMenuPlugin* plugin, const tlib::TString& name, const char* method);
    void SetPluginBusyItems(bool enabled);

    std::string DocumentName;
    int EditBlockers = 0;
};

// The plug-ins of the Plug-ins menu, in menu order: the plug-in handler's
// enabled plug-ins unless a test puts its own in place.
using TPluginMenuSource = tlib::TFastArray<IMenuPlugin*> (*)();
extern TPluginMenuSource PluginMenuSource;

// The load-options dialog of File > Reload File: shows the window's four load
// options (charset, newline, trailing newline, invalid characters), changes
// them in place and answers whether the user confirmed. Empty: the reload
// uses the window's options as they are.
using TReloadOptionsChooser = std::function<bool(TForm1& form, uint8_t options[4])>;
extern TReloadOptionsChooser ReloadOptionsChooser;

// How the user wants invalid characters in a loaded file treated: 0
// cancelled, 1 remove, 2 replace. Empty: TInvalidCharactersForm asks.
using TInvalidCharactersAsker = std::function<int(TForm1& form)>;
extern TInvalidCharactersAsker InvalidCharactersAsker;

// Starts the help viewer with its parameters and working directory; the
// result is ShellExecute's. Tests put their own in place.
using THelpStarter = HINSTANCE (*)(const std::wstring& parameters, const std::wstring& directory);
extern THelpStarter HelpStarter;
