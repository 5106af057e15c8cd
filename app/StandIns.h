// Minimal stand-ins for the parts of the program that other sides deliver:
// the file-changed dialog, the open dialog and the options dialog. They exist
// so the editor runs and is tested before those parts arrive; each side
// replaces its stand-ins with the real classes and deletes them here.
#pragma once

#include "app/plugins/AppPlugins.h"
#include "base/TString.h"
#include "framework/Form.h"

#include <cstdint>
#include <string>
#include <vector>

class CDocument;
class CPluginInstance;
namespace fw {
class TLabel;
class TButton;
} // namespace fw

// The file-changed dialog: one line per file ("name - Modified" or
// "name - Deleted"); OK applies the first choice a user would make: Reload a
// saved file that exists, Detach an unsaved one, Close a deleted saved one.
class TFileChangedForm : public fw::TForm {
public:
    explicit TFileChangedForm(fw::TComponent* owner);
    void AddFile(const tlib::TString& path, bool unsaved);
    // true when the dialog closed itself (it became empty).
    bool RemoveFile(const tlib::TString& path);
    void ShowOrFocus();
    void CloseDialog();
    int RowCount() const { return static_cast<int>(rows.size()); }
    void OkClick(fw::TObject* sender);

private:
    struct SRow {
        tlib::TString Path;
        bool Unsaved;
    };
    void Rebuild();
    std::vector<SRow> rows;
    fw::TLabel* lines = nullptr;
    fw::TButton* okButton = nullptr;
};

// The open dialog: a plain system dialog, format options all 0.
class CAdvOpenDialog {
public:
    explicit CAdvOpenDialog(fw::TForm* owner) : owner(owner) {}
    bool Execute();
    const tlib::TString& GetPath() const { return path; }
    uint8_t Charset() const { return 0; }
    uint8_t Newline() const { return 0; }
    uint8_t TrailingNewline() const { return 0; }
    uint8_t InvalidCharacters() const { return 0; }

private:
    fw::TForm* owner;
    tlib::TString path;
};
