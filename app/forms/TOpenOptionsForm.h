// TOpenOptionsForm: Format Options, how the file being opened is read: the
// character encoding, the newline format, the trailing newline and what to
// do with invalid characters. The option <-> list index rules are the
// functions of OpenOptionsMapping; this form shows the lists and keeps the
// two options its change handlers set. It is made once per open dialog and
// reused, so the lists remember the last choices. Its window's parent is the
// welcome window, whatever form opens it.
#pragma once

#include "app/logic/OpenOptionsMapping.h"
#include "framework/Form.h"

#include <cstdint>

namespace fw {
class TButton;
class TComboBox;
} // namespace fw

class TOpenOptionsForm : public fw::TForm {
public:
    explicit TOpenOptionsForm(fw::TComponent* owner);

    // Shows options in the lists, runs the dialog and, on OK, puts the
    // choices into options. True on OK. File > Reload File and the open
    // dialog's Format Options button both come here.
    bool Choose(SLoadOptions& options);

    void SetCharsetLoadMethod(uint8_t method);
    void SetNewlineLoadMethod(uint8_t method);
    void SetTrailingNewlineMethod(uint8_t method);
    void SetInvalidCharactersMethod(uint8_t method);
    uint8_t GetTrailingNewlineMethod() const;
    uint8_t GetInvalidCharactersMethod() const;

    uint8_t CharsetLoadMethod = 0;
    uint8_t NewlineLoadMethod = 0;

    fw::TComboBox* CharsetLoadMethodList = nullptr;
    fw::TComboBox* NewlineLoadMethodList = nullptr;
    fw::TComboBox* TrailingNewlineList = nullptr;
    fw::TComboBox* InvalidCharactersList = nullptr;
    fw::TButton* OkButton = nullptr;
    fw::TButton* CancelBtn = nullptr;

    void CharsetLoadMethodListChange(fw::TObject* sender);
    // Serves both the newline and the trailing-newline list.
    void NewlineLoadMethodListChange(fw::TObject* sender);

protected:
    void CreateParams(fw::TCreateParams& params) override;
};
