// The 46 host functions of interface 0.3. Each keeps the boundary of
// CPluginCall (HostBoundary): no exception leaves it blindly into plug-in
// code. Every value from the plug-in is checked before use; every function
// but Invoke runs on the user-interface thread only.
#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

#include "plugin-host/CPluginInstance.h"

#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"

#include <string>
#include <vector>

namespace {

// The one handler every function here reaches, for the interface lookup, the document access, the
// string pool and background operations.
CPluginInterfaceHandler_0_3& Handler() {
    return CPluginInterfaceHandler_0_3::Instance();
}

// Builds "CPluginInterface_0_3::<function>() - <text>"; for example, Fail("Insert", "Invalid
// string") throws "CPluginInterface_0_3::Insert() - Invalid string". [[noreturn]] lets Block and
// Out skip a return after the call.
[[noreturn]] void Fail(const char* function, const char* text) {
    throw fw::Exception(std::string("CPluginInterface_0_3::") + function + "() - " + text);
}

// On any other thread nothing of the host is looked at: it may be going on
// the user-interface thread.
void RequireUiThread() {
    // Unlike Fail, this message names no function.
    if (!CPluginInterfaceHandler_0_3::OnUiThread())
        throw fw::Exception("Incorrect thread");
}

// The thread check comes before GetInterface, so every function that calls Plugin, Document,
// Reader or Editor is refused off the user-interface thread before a handle is looked at. The
// interface pointer is dereferenced without a null test.
CPluginInterface_0_3& Plugin(SObjectHandle handle) {
    RequireUiThread();
    return *Handler().GetInterface(handle.pluginId);
}

CDocument* Document(SObjectHandle handle) {
    return Plugin(handle).GetDocument(handle);
}

// For calls that only read the text or move the view: no save check, unlike Editor.
JInkwell* Reader(SObjectHandle handle) {
    CPluginInterface_0_3& plugin = Plugin(handle);
    return plugin.Editor(plugin.GetDocument(handle));
}

// The editor of a document the plug-in is about to change: never while the
// document's text is being streamed into its file.
JInkwell* Editor(SObjectHandle handle, const char* function) {
    // Unlike the 0.2 functions, no cached text is dropped; the save check is the only step beyond
    // what Reader does.
    CPluginInterface_0_3& plugin = Plugin(handle);
    CDocument* document = plugin.GetDocument(handle);
    if (Handler().GetAccess().IsSaving(document))
        Fail(function, "Document is being saved");
    return plugin.Editor(document);
}

// Only null is refused. The reference points into the plug-in's own block, and each field is read
// where a function uses it, not copied first.
template <class T> const T& Block(const T* block, const char* function) {
    if (!block)
        Fail(function, "Invalid arguments");
    return *block;
}

// Callers check out pointers before calling NewString, so a string is never created that could not
// be stored for the plug-in.
template <class T> T* Out(T* pointer, const char* function) {
    if (!pointer)
        Fail(function, "Invalid arguments");
    return pointer;
}

// Lengths from 0x80000000 up are refused, which keeps every accepted length within a non-negative
// int, as the casts in PluginError need. Null data passes only with length 0, giving an empty
// string: length 3 with null data throws "Invalid string".
tlib::TString Text(SPluginString text, const char* function) {
    if (text.length >= 0x80000000u || (!text.data && text.length > 0))
        Fail(function, "Invalid string");
    return tlib::TString(text.length, text.data);
}

// Reserves count entries and converts each through Text. One bad entry throws before the caller's
// editor call, so no line is inserted.
std::vector<tlib::TString> Lines(const SPluginString* lines, int32_t count, const char* function) {
    if (count < 0 || (!lines && count > 0))
        Fail(function, "Invalid arguments");
    std::vector<tlib::TString> result;
    result.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; i++)
        result.push_back(Text(lines[i], function));
    return result;
}

// Passed by value, so no null test is needed; x and y go to the editor unchecked.
Inkwell::CTextLocation Location(SPluginLocation at) {
    return Inkwell::CTextLocation(at.x, at.y);
}

// An empty message throws an exception with empty text. Any other message is converted to code
// page 1252 in two passes (count, then fill a string of that size) and thrown. With flags 0, a
// character without a 1252 byte is converted to the default character rather than failing. No
// thread check is made.
void __cdecl PluginError(const SPluginString* message) {
    HostBoundary<void>([&] {
        const SPluginString& text = Block(message, "PluginError");
        tlib::TString wide = Text(text, "PluginError");
        if (wide.IsEmpty())
            throw fw::Exception("");
        int n = WideCharToMultiByte(1252, 0, wide.GetData(), static_cast<int>(wide.length), nullptr,
                                    0, nullptr, nullptr);
        if (n <= 0)
            Fail("PluginError", "WideCharToMultiByte() failed (0)");
        std::string narrow(static_cast<size_t>(n), '\0');
        if (WideCharToMultiByte(1252, 0, wide.GetData(), static_cast<int>(wide.length), &narrow[0],
                                n, nullptr, nullptr) != n)
            Fail("PluginError", "WideCharToMultiByte() failed (1)");
        throw fw::Exception(narrow);
    });
}

void __cdecl ReleaseObject(SObjectHandle object) {
    // Plugin supplies the thread check and the interface lookup; only the handle's objectId
    // reaches DestroyObject.
    HostBoundary<void>([&] { Plugin(object).DestroyObject(object.objectId); });
}

void __cdecl FreeString(SPluginString text) {
    HostBoundary<void>([&] {
        // Explicit here because the handler's FreeString is reached without Plugin, which would
        // otherwise make the check.
        RequireUiThread();
        Handler().FreeString(text);
    });
}

void __cdecl Invoke(uint32_t index, void* block) {
    // The one function with no thread check; index and block go to the handler's static Invoke
    // without being examined here.
    HostBoundary<void>([&] { CPluginInterfaceHandler_0_3::Invoke(index, block); });
}

SFileSinkInfo __cdecl CreateTemporaryFileSink(SObjectHandle plugin, SPluginString extension) {
    return HostBoundary<SFileSinkInfo>([&] {
        tlib::TString ext = Text(extension, "CreateTemporaryFileSink");
        // Measured in units: only ASCII is valid, and a lone surrogate is
        // refused like any other unit rather than failing as malformed text.
        const wchar_t* units = ext.GetData();
        // Accepts 1 to 16 units, with no dot first or last: "txt" and "tar.gz" pass, while ".txt"
        // and any 17-unit name fail.
        bool valid =
            ext.length >= 1 && ext.length <= 16 && units[0] != '.' && units[ext.length - 1] != '.';
        // valid is part of the loop condition, so the loop stops at the first refused unit. The
        // dot test looks one unit ahead, and i + 1 < ext.length keeps that within range, so "a..b"
        // fails at its first dot.
        for (uint32_t i = 0; valid && i < ext.length; i++) {
            wchar_t c = units[i];
            valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
            if (c == '.' && i + 1 < ext.length && units[i + 1] == '.')
                valid = false;
        }
        if (!valid)
            Fail("CreateTemporaryFileSink", "Invalid file extension");
        // The extension is checked before Plugin, so a bad extension is reported even off the
        // user-interface thread. Text and the check above touch no host state.
        return Plugin(plugin).CreateTemporaryFileSink(ext);
    });
}

void __cdecl GetPluginDirectory(SObjectHandle plugin, SPluginString* directory) {
    HostBoundary<void>([&] {
        // Plugin comes before Out here, so the thread check is made first. The copy belongs to
        // this plug-in's id, for FreeString to release.
        CPluginInterface_0_3& p = Plugin(plugin);
        Out(directory, "GetPluginDirectory");
        tlib::TString folder = p.GetOwner()->GetPluginDirectory();
        *directory = Handler().NewString(p.GetId(), folder);
    });
}

void __cdecl BeginModify(const SBlockDocument* block) {
    HostBoundary<void>([&] {
        const SBlockDocument& b = Block(block, "BeginModify");
        // plugin and document are looked up here for NoteBlockOpened; Editor repeats the lookup
        // and adds the save check.
        CPluginInterface_0_3& plugin = Plugin(b.document);
        CDocument* document = plugin.GetDocument(b.document);
        JInkwell* editor = Editor(b.document, "BeginModify");
        // Records whether a modify block was already open, so the handler is told only when the
        // outermost BeginModify opens one, not on nested calls.
        bool wasOpen = editor->IsModifyBlock();
        editor->BeginModify();
        if (!wasOpen)
            Handler().NoteBlockOpened(document, Handler().IsRunningForWorker());
    });
}

void __cdecl EndModify(const SBlockDocument* block) {
    // Goes through Reader, so a block can be closed during a save; the handler is not told of the
    // close here.
    HostBoundary<void>([&] { Reader(Block(block, "EndModify").document)->EndModify(); });
}

void __cdecl Write(SObjectHandle document, SPluginString text, bool select) {
    HostBoundary<void>([&] { Editor(document, "Write")->Write(Text(text, "Write"), select); });
}

int32_t __cdecl GetViewLine(const SBlockDocument* block) {
    return HostBoundary<int32_t>(
        [&] { return Reader(Block(block, "GetViewLine").document)->GetViewLine(); });
}

void __cdecl SetViewLine(const SBlockLine* block) {
    HostBoundary<void>([&] {
        const SBlockLine& b = Block(block, "SetViewLine");
        // Moves the view, not the text, so Reader suffices and this works during a save.
        Reader(b.document)->SetViewLine(b.line);
    });
}

void __cdecl GetTextSource(SObjectHandle document, SObjectHandle* source) {
    HostBoundary<void>([&] {
        // Out is checked before Plugin, so a null out pointer is reported before the thread check.
        Out(source, "GetTextSource");
        CPluginInterface_0_3& plugin = Plugin(document);
        CDocument* doc = plugin.GetDocument(document);
        // The save check is made by hand, because the document is needed for its key as well as
        // for its editor.
        if (Handler().GetAccess().IsSaving(doc))
            Fail("GetTextSource", "Document is being saved");
        Flow::ISource* text = plugin.Editor(doc)->GetTextSource();
        // The source is registered as an otSource object under the document's key, and the plug-in
        // receives its handle.
        uint32_t key = Handler().GetAccess().GetDocumentKey(doc);
        *source = plugin.RegisterObject(otSource, true, true, key, new CSourceObjectHolder(text));
    });
}

int32_t __cdecl GetTextLength(SObjectHandle document) {
    return HostBoundary<int32_t>([&] { return Reader(document)->GetTextLength(); });
}

void __cdecl GetLine(SObjectHandle document, int32_t line, SPluginString* text) {
    HostBoundary<void>([&] {
        Out(text, "GetLine");
        // The copy is owned by document.pluginId, the id Plugin resolved, and goes back through
        // FreeString.
        tlib::TString copy = Reader(document)->GetLine(line);
        *text = Handler().NewString(document.pluginId, copy);
    });
}

int32_t __cdecl GetLineLength(SObjectHandle document, int32_t line) {
    return HostBoundary<int32_t>([&] { return Reader(document)->GetLineLength(line); });
}

int32_t __cdecl GetNumLines(SObjectHandle document) {
    return HostBoundary<int32_t>([&] { return Reader(document)->GetNumLines(); });
}

void __cdecl Insert(const SBlockIndexText* block) {
    HostBoundary<void>([&] {
        const SBlockIndexText& b = Block(block, "Insert");
        // The index-based edits pass index, start, end and length to the editor unchecked. Only
        // the block pointer and the text are tested here, and Editor refuses the edit during a
        // save.
        Editor(b.document, "Insert")->Insert(b.index, Text(b.text, "Insert"));
    });
}

void __cdecl InsertLoc(const SBlockLocationText* block) {
    HostBoundary<void>([&] {
        const SBlockLocationText& b = Block(block, "InsertLoc");
        Editor(b.document, "InsertLoc")->Insert(Location(b.location), Text(b.text, "InsertLoc"));
    });
}

void __cdecl Remove(const SBlockRange* block) {
    HostBoundary<void>([&] {
        const SBlockRange& b = Block(block, "Remove");
        Editor(b.document, "Remove")->Remove(b.start, b.end);
    });
}

void __cdecl RemoveLoc(const SBlockLocationRange* block) {
    HostBoundary<void>([&] {
        const SBlockLocationRange& b = Block(block, "RemoveLoc");
        Editor(b.document, "RemoveLoc")->Remove(Location(b.start), Location(b.end));
    });
}

void __cdecl RemoveLengthLoc(const SBlockLocationLength* block) {
    HostBoundary<void>([&] {
        const SBlockLocationLength& b = Block(block, "RemoveLengthLoc");
        Editor(b.document, "RemoveLengthLoc")->RemoveLength(Location(b.location), b.length);
    });
}

void __cdecl RemoveLength(const SBlockIndexLength* block) {
    HostBoundary<void>([&] {
        const SBlockIndexLength& b = Block(block, "RemoveLength");
        Editor(b.document, "RemoveLength")->RemoveLength(b.index, b.length);
    });
}

void __cdecl Replace(const SBlockRangeText* block) {
    HostBoundary<void>([&] {
        const SBlockRangeText& b = Block(block, "Replace");
        Editor(b.document, "Replace")->Replace(b.start, b.end, Text(b.text, "Replace"));
    });
}

void __cdecl ReplaceLoc(const SBlockLocationRangeText* block) {
    HostBoundary<void>([&] {
        const SBlockLocationRangeText& b = Block(block, "ReplaceLoc");
        Editor(b.document, "ReplaceLoc")
            ->Replace(Location(b.start), Location(b.end), Text(b.text, "ReplaceLoc"));
    });
}

void __cdecl ReplaceLengthLoc(const SBlockLocationLengthText* block) {
    HostBoundary<void>([&] {
        const SBlockLocationLengthText& b = Block(block, "ReplaceLengthLoc");
        Editor(b.document, "ReplaceLengthLoc")
            ->ReplaceLength(Location(b.location), b.length, Text(b.text, "ReplaceLengthLoc"));
    });
}

void __cdecl ReplaceLength(const SBlockIndexLengthText* block) {
    HostBoundary<void>([&] {
        const SBlockIndexLengthText& b = Block(block, "ReplaceLength");
        Editor(b.document, "ReplaceLength")
            ->ReplaceLength(b.index, b.length, Text(b.text, "ReplaceLength"));
    });
}

int32_t __cdecl BufferPos(SObjectHandle document, int32_t line, int32_t column) {
    return HostBoundary<int32_t>([&] { return Reader(document)->BufferPos(line, column); });
}

int32_t __cdecl LineFromPos(SObjectHandle document, int32_t index) {
    return HostBoundary<int32_t>([&] { return Reader(document)->LineFromPos(index); });
}

void __cdecl InsertLine(const SBlockLineText* block) {
    HostBoundary<void>([&] {
        const SBlockLineText& b = Block(block, "InsertLine");
        Editor(b.document, "InsertLine")->InsertLine(b.line, Text(b.text, "InsertLine"));
    });
}

void __cdecl InsertLines(const SBlockInsertLines* block) {
    HostBoundary<void>([&] {
        const SBlockInsertLines& b = Block(block, "InsertLines");
        JInkwell* editor = Editor(b.document, "InsertLines");
        // Editor comes before Lines, so the thread and save checks precede any conversion. b.count
        // sizes the vector and is passed with it, so the editor reads only converted lines.
        std::vector<tlib::TString> lines = Lines(b.lines, b.count, "InsertLines");
        editor->InsertLines(b.line, lines.data(), b.count);
    });
}

void __cdecl RemoveLine(const SBlockLine* block) {
    HostBoundary<void>([&] {
        const SBlockLine& b = Block(block, "RemoveLine");
        Editor(b.document, "RemoveLine")->RemoveLine(b.line);
    });
}

void __cdecl RemoveLines(const SBlockFirstCount* block) {
    HostBoundary<void>([&] {
        const SBlockFirstCount& b = Block(block, "RemoveLines");
        Editor(b.document, "RemoveLines")->RemoveLines(b.first, b.count);
    });
}

void __cdecl ReplaceLine(const SBlockLineText* block) {
    HostBoundary<void>([&] {
        const SBlockLineText& b = Block(block, "ReplaceLine");
        Editor(b.document, "ReplaceLine")->ReplaceLine(b.line, Text(b.text, "ReplaceLine"));
    });
}

void __cdecl ReplaceLines(const SBlockReplaceLines* block) {
    HostBoundary<void>([&] {
        const SBlockReplaceLines& b = Block(block, "ReplaceLines");
        JInkwell* editor = Editor(b.document, "ReplaceLines");
        // b.n counts the new strings and sizes the vector; b.first and b.count go to the editor
        // unchecked.
        std::vector<tlib::TString> lines = Lines(b.lines, b.n, "ReplaceLines");
        editor->ReplaceLines(b.first, b.count, lines.data(), b.n);
    });
}

int32_t __cdecl PluginMessageBox(SObjectHandle document, SPluginString text, uint32_t flags) {
    return HostBoundary<int32_t>([&] {
        // Message boxes and menu items need only the document and the owner, with no save check;
        // flags go to ShowMessageBox unchecked.
        CDocument* doc = Document(document);
        return Handler().GetAccess().ShowMessageBox(doc, Text(text, "MessageBox"), flags);
    });
}

bool __cdecl IsMenuItemChecked(SObjectHandle document, SPluginString item) {
    return HostBoundary<bool>([&] {
        CPluginInterface_0_3& plugin = Plugin(document);
        return Handler().GetAccess().IsMenuItemChecked(
            plugin.GetDocument(document), plugin.GetOwner(), Text(item, "IsMenuItemChecked"));
    });
}

void __cdecl SetMenuItemChecked(SObjectHandle document, SPluginString item, bool checked) {
    HostBoundary<void>([&] {
        CPluginInterface_0_3& plugin = Plugin(document);
        Handler().GetAccess().SetMenuItemChecked(plugin.GetDocument(document), plugin.GetOwner(),
                                                 Text(item, "SetMenuItemChecked"), checked);
    });
}

void __cdecl GetSelectedRadioItem(SObjectHandle document, SPluginString item,
                                  SPluginString* selected) {
    HostBoundary<void>([&] {
        // Out comes first, then the thread check. The selected name comes back through NewString,
        // owned by this plug-in's id.
        Out(selected, "GetSelectedRadioItem");
        CPluginInterface_0_3& plugin = Plugin(document);
        tlib::TString name = Handler().GetAccess().GetSelectedRadioItem(
            plugin.GetDocument(document), plugin.GetOwner(), Text(item, "GetSelectedRadioItem"));
        *selected = Handler().NewString(plugin.GetId(), name);
    });
}

void __cdecl SetSelectedRadioItem(SObjectHandle document, SPluginString item) {
    HostBoundary<void>([&] {
        CPluginInterface_0_3& plugin = Plugin(document);
        Handler().GetAccess().SetSelectedRadioItem(plugin.GetDocument(document), plugin.GetOwner(),
                                                   Text(item, "SetSelectedRadioItem"));
    });
}

void __cdecl StartBackgroundOperation(SObjectHandle document, uint32_t value) {
    HostBoundary<void>([&] {
        CPluginInterface_0_3& plugin = Plugin(document);
        // Checked before the handle: in PluginClose the plug-in's documents
        // are already gone.
        if (plugin.IsReleasing())
            Fail("StartBackgroundOperation", "Document is busy");
        // value is passed through unchecked, along with the interface itself.
        Handler().StartBackgroundOperation(&plugin, plugin.GetDocument(document), value);
    });
}

bool __cdecl SourceHasData(SObjectHandle source) {
    // GetSource resolves the handle within the plug-in named by its pluginId; the call adds no
    // other argument checks.
    return HostBoundary<bool>([&] { return Plugin(source).GetSource(source)->HasData(); });
}

bool __cdecl SourceReadData(SObjectHandle source, const void** data, uint32_t* bytes) {
    return HostBoundary<bool>([&] {
        // Both out pointers are checked before the thread check and the read. ReadData fills them
        // and returns its own bool.
        Out(data, "SourceReadData");
        Out(bytes, "SourceReadData");
        return Plugin(source).GetSource(source)->ReadData(data, bytes);
    });
}

bool __cdecl SourceReadDataSize(SObjectHandle source, uint32_t bytes, const void** data) {
    return HostBoundary<bool>([&] {
        Out(data, "SourceReadDataSize");
        return Plugin(source).GetSource(source)->ReadDataSize(bytes, data);
    });
}

bool __cdecl SinkWriteData(SObjectHandle sink, const void* data, uint32_t bytes) {
    return HostBoundary<bool>([&] {
        // Null data is accepted only for a zero-byte write, which still reaches the sink.
        if (!data && bytes > 0)
            Fail("SinkWriteData", "Invalid arguments");
        return Plugin(sink).GetSink(sink)->WriteData(data, bytes);
    });
}

void __cdecl FileSinkClose(SObjectHandle fileSink) {
    HostBoundary<void>([&] { Plugin(fileSink).GetFileSink(fileSink)->Close(); });
}

bool __cdecl FileSinkWriteData(SObjectHandle fileSink, const void* data, uint32_t bytes) {
    return HostBoundary<bool>([&] {
        if (!data && bytes > 0)
            Fail("FileSinkWriteData", "Invalid arguments");
        // The same data rule as SinkWriteData, with the handle resolved through GetFileSink
        // instead.
        return Plugin(fileSink).GetFileSink(fileSink)->WriteData(data, bytes);
    });
}

// Positional initialisation: the order must match CPluginFunctions_0_3's members one for one, or
// plug-ins would reach the wrong function.
const CPluginFunctions_0_3 functions = {
    PluginError,
    ReleaseObject,
    FreeString,
    Invoke,
    CreateTemporaryFileSink,
    GetPluginDirectory,
    BeginModify,
    EndModify,
    Write,
    GetViewLine,
    SetViewLine,
    GetTextSource,
    GetTextLength,
    GetLine,
    GetLineLength,
    GetNumLines,
    Insert,
    InsertLoc,
    Remove,
    RemoveLoc,
    RemoveLengthLoc,
    RemoveLength,
    Replace,
    ReplaceLoc,
    ReplaceLengthLoc,
    ReplaceLength,
    BufferPos,
    LineFromPos,
    InsertLine,
    InsertLines,
    RemoveLine,
    RemoveLines,
    ReplaceLine,
    ReplaceLines,
    PluginMessageBox,
    IsMenuItemChecked,
    SetMenuItemChecked,
    GetSelectedRadioItem,
    SetSelectedRadioItem,
    StartBackgroundOperation,
    SourceHasData,
    SourceReadData,
    SourceReadDataSize,
    SinkWriteData,
    FileSinkClose,
    FileSinkWriteData,
};

} // namespace

// Returns a pointer to the namespace-scope table, which lives for the whole run and is the same
// for every caller.
const CPluginFunctions_0_3* PluginFunctionTable_0_3() {
    return &functions;
}
