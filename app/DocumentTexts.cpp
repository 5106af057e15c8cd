/*
 * Builds the strings a document window shows from plain inputs, keeping no state between calls.
 * Paths arrive as tlib::TString and go through the conversion helpers of AppStrings.h and
 * PathText.h. The overload of LoadFailureText that takes an exception falls back on the overload
 * that takes its kind.
 */
#include "app/DocumentTexts.h"

#include "app/AppStrings.h"
#include "app/logic/PathText.h"
#include "app/textfile/LoadExceptions.h"

#include <cstdio>

namespace qb {

std::string DocumentNameOf(const tlib::TString& path) {
    if (path.IsEmpty())
        return "Untitled";
    // Converted first, then cut: the 8-bit form keeps every separator.
    std::string full = WideToAnsiString(path);
    // Both the backslash and the drive colon end the folder part, so "C:\docs\a.txt" and "C:a.txt"
    // both give "a.txt"; a path with neither comes back whole.
    size_t cut = full.find_last_of("\\:");
    return cut == std::string::npos ? full : full.substr(cut + 1);
}

std::wstring DocumentWrittenNameOf(const tlib::TString& path) {
    if (path.IsEmpty())
        return L"Untitled";
    return ToWide(FileNamePart(path));
}

std::string DocumentCaption(const std::string& name, bool changed, const char* suffix) {
    return name + (changed ? "*" : "") + suffix;
}

std::string CursorStatusText(int line, int character, int column) {
    char text[96];
    if (character == -1)
        std::snprintf(text, sizeof text, "Line: %-6d Char: %s Col: %-6d", line + 1, "      ",
                      column);
    else
        std::snprintf(text, sizeof text, "Line: %-6d Char: %-6d Col: %-6d", line + 1, character,
                      column);
    return text;
}

std::string RecentItemCaption(int index, const std::string& name) {
    return "&" + std::to_string(index + 1) + " " + name;
}

const char* LoadFailureText(uint8_t kind) {
    switch (kind) {
    case TFileLoadException::NotFound:
        return "File not found";
    case TFileLoadException::TooLarge:
        return "File too large";
    default:
        return "Invalid file format";
    }
}

std::string LoadFailureText(const TFileLoadException& failure) {
    // Only a NotAFile failure that carries a reason shows that reason. Every other case, including
    // NotAFile with an empty reason, shows the text of its kind.
    if (failure.Kind() == TFileLoadException::NotAFile && !failure.Reason().empty())
        return failure.Reason();
    return LoadFailureText(failure.Kind());
}

std::string SeveralFilesText(const tlib::TString& path, const std::vector<std::wstring>& files) {
    std::string text = "Unable to open '" + WideToAnsiString(path) +
                       "': no file is spelled so, and several answer to the name in other "
                       "letter case:";
    for (const std::wstring& file : files)
        text += "\r\n'" + WideToAnsiString(ToTString(file)) + "'";
    return text;
}

} // namespace qb
