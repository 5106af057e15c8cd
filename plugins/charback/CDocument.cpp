/*
 * Handles Charback's two menu items. Charbackify walks the document bottom up inside one modify
 * block, and for each line DecodeCodeLine accepts it inserts the decoded text as a new line
 * beneath it. CharMap finds charmap.exe in the system folder, opens it through the shell and shows
 * a warning box when that fails.
 */
#include "plugins/charback/CDocument.h"

#include "plugins/charback/HexDecode.h"

#include "base/WinApi.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

namespace {
tlib::TString Text(const wchar_t* s) {
    return tlib::TString(static_cast<uint32_t>(std::wcslen(s)), s);
}
} // namespace

void CDocument::MenuItemClick(tlib::TString item) {
    if (item == Text(L"Charbackify"))
        CharbackifyCommand();
    else if (item == Text(L"CharMap"))
        CharMapCommand();
}

void CDocument::CharbackifyCommand() {
    editor->BeginModify();
    // Last line first: an inserted line must not shift the lines still to
    // be visited. A failure leaves the block open; the host closes it.
    for (int32_t i = document->GetNumLines() - 1; i >= 0; i--) {
        tlib::TString decoded;
        if (Charback::DecodeCodeLine(document->GetLine(i), decoded))
            document->InsertLine(i + 1, decoded);
    }
    editor->EndModify();
}

void CDocument::CharMapCommand() {
    wchar_t path[MAX_PATH + 16] = {0};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, 0, path)))
        throw QPlugin::CQException(L"CDocument::CharMapCommand() - SHGetFolderPath() failed");
    PathAppendW(path, L"charmap.exe");
    INT_PTR result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", path, L"", L"", SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; lower values are error codes, and for
    // the two not-found codes the path is added to the message.
    if (result > 32)
        return;
    tlib::TString message = Text(L"Failed to run Character Map.");
    if (result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND)
        message += Text(L"\n\n") + Text(path) + Text(L" was not found.");
    window->MessageBox(message, MB_ICONWARNING);
}
