// The Windows clipboard behind the engine's IClipboard. The clipboard must
// have been opened (IInkEdit::OpenClipboard) before any call but
// ReportCopyOutOfMemory, which the engine makes after closing it again.
//
// Putting text on the clipboard allocates and fills the block first and
// empties the clipboard only then, so that a failed allocation leaves the
// clipboard as it was; when the system refuses the block, the block is
// freed and the previous text is put back. Tests replace the two system
// calls that can fail through SetApiForTesting.
#pragma once

#include "base/WinApi.h"
#include "editor-control/text/IClipboard.h"

namespace Inkwell {

class CWin32Clipboard : public IClipboard {
public:
    // The one instance the controls use.
    static CWin32Clipboard& Instance();

    struct SApi {
        HGLOBAL(WINAPI* alloc)(UINT flags, SIZE_T bytes);
        HANDLE(WINAPI* setData)(UINT format, HANDLE data);
    };
    // The system calls to use; null restores the system's own.
    static void SetApiForTesting(const SApi* api);

    bool HasUnicodeText() override;
    bool GetUnicodeText(std::wstring& text) override;
    bool SetUnicodeText(const wchar_t* units, size_t count) override;
    void Close() override;
    // The application's message box ("Not enough memory to perform copy
    // operation."), owned by the active window and captioned with the
    // application's title.
    void ReportCopyOutOfMemory() override;

private:
    // A moveable block holding count units, or null.
    static HGLOBAL NewBlock(const wchar_t* units, size_t count);
};

} // namespace Inkwell
