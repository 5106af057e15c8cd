// Linesift, a plug-in of interface 0.0: one click sorts the document's lines
// in byte order. A first line "*-f <path>" also writes the sorted lines to
// that file (created or overwritten, CR LF line ends); "*-i" inserts a short
// description instead of sorting. Everything runs in one modify block; a
// host error unwinds through Activate, and the host closes the block.
#include "plugins/linesift/LineSort.h"

#include "plugin-host/abi/PluginAbi.h"

#include "base/WinApi.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const char Banner[] = "Linesift sorts the lines of a document in byte order. A first line "
                      "\"*-f <path>\" also writes the sorted lines to that file.\n";

// The host's record, called by slot.
class CInkEdit {
public:
    explicit CInkEdit(const CInkEdit_0_0* record) : r(*record) {}
    const char* Text() { return r.Text(); }
    int32_t TextLength() { return r.TextLength(); }
    int32_t LineLength(int32_t line) { return r.LineLength(line); }
    int32_t NumLines() { return r.NumLines(); }
    void Insert(const char* text, int32_t index) { r.Insert(text, index); }
    void RemoveLength(int32_t index, int32_t length) { r.RemoveLength(index, length); }
    void BeginModify() { r.BeginModify(); }
    void EndModify() { r.EndModify(); }

private:
    const CInkEdit_0_0 r;
};

void Box(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK);
}

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
typedef std::unique_ptr<FILE, FileCloser> FilePtr;

FilePtr OpenOutput(const std::string& path) {
    int n = MultiByteToWideChar(1252, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::vector<wchar_t> wide(static_cast<size_t>(n > 0 ? n : 0) + 1, 0);
    if (n > 0)
        MultiByteToWideChar(1252, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
    if (path.empty() || n <= 0)
        return FilePtr();
    return FilePtr(_wfopen(wide.data(), L"wt"));
}

// Writes text (LF becomes CR LF) and closes the file; false on a failure.
bool WriteOutput(FilePtr file, const std::string& text) {
    bool written = text.empty() || fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    return fclose(file.release()) == 0 && written;
}

} // namespace

extern "C" __declspec(dllexport) const char* __cdecl ItemName() {
    return "Linesift";
}

extern "C" __declspec(dllexport) void __cdecl Activate(CInkEdit_0_0* record) {
    CInkEdit edit(record);
    edit.BeginModify();
    const char* text = edit.Text();
    size_t length = static_cast<size_t>(edit.TextLength());
    Linesift::SCommandLine command = Linesift::ParseCommandLine(text, length);
    if (command.command != 'i' && Linesift::ContainsNul(text, length)) {
        Box("Cannot sort: the document contains a NUL character (code 0).");
        edit.EndModify();
        return;
    }
    FilePtr output;
    if (command.command == 'f') {
        output = OpenOutput(command.path);
        if (!output) {
            Box("Failed to Open File: \n\n\t" + command.path);
            edit.EndModify();
            return;
        }
    }
    if (command.command) {
        int32_t remove = edit.LineLength(0) + (edit.NumLines() >= 2 ? 1 : 0);
        edit.RemoveLength(0, remove);
    }
    if (command.command == 'i') {
        edit.Insert(Banner, 0);
        edit.EndModify();
        return;
    }
    // The text again: the command line is gone.
    text = edit.Text();
    length = static_cast<size_t>(edit.TextLength());
    bool sort = edit.NumLines() >= 2;
    std::string sorted = sort ? Linesift::SortText(text, length) : std::string(text, length);
    if (output && !WriteOutput(std::move(output), sorted))
        Box("Failed to Write File: \n\n\t" + command.path);
    if (sort) {
        edit.RemoveLength(0, static_cast<int32_t>(length));
        edit.Insert(sorted.c_str(), 0);
    }
    edit.EndModify();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
