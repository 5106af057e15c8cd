// The Windows clipboard behind IClipboard. The clipboard must have been
// opened (IInkEdit::OpenClipboard) before any call but ReportCopyOutOfMemory.
#pragma once

#include "editor-control/text/IClipboard.h"

namespace Inkwell {

class CWin32Clipboard : public IClipboard {
public:
    // The one instance the engines use unless a test gives another.
    static CWin32Clipboard& Instance();

    // Caption of the out-of-memory message: the application's title.
    static void SetMessageCaption(const std::wstring& caption);

    bool HasUnicodeText() override;
    bool GetUnicodeText(std::wstring& text) override;
    bool SetUnicodeText(const wchar_t* units, size_t count) override;
    void Close() override;
    void ReportCopyOutOfMemory() override;
};

} // namespace Inkwell
