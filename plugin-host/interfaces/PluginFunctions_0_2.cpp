// The 37 host functions of interface 0.2. Each resolves the object it is
// given (plug-in, then document), keeps the boundary of CPluginCall and
// checks every value from the plug-in before use.
#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/CPluginInterface_0_2.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"
#include "plugin-host/interfaces/Text1252.h"

#include "plugin-host/CPluginInstance.h"

#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The three things the host functions need from one plug-in object: the interface the object came
// from, the document key it carries, and that document's editor. Resolve looks them up once and
// the result is then passed along by value.
struct SResolved {
    CPluginInterface_0_2* plugin;
    uint32_t key;
    JInkwell* editor;
};

// Only a null object is refused here, with `where` as the message prefix, for example
// "CQBDocumentFunctions_0_2::Text() - Invalid arguments". The plug-in id and document key go to
// GetInterface and Editor as given, and the interface pointer is used without a null test.
SResolved Resolve(CQBObject_0_2* object, const char* where) {
    if (!object)
        throw fw::Exception(std::string(where) + " - Invalid arguments");
    CPluginInterface_0_2* plugin =
        CPluginInterfaceHandler_0_2::Instance().GetInterface(object->pluginId);
    return SResolved{plugin, object->documentKey, plugin->Editor(object->documentKey)};
}

// An edit: the cached text no longer holds the document's text.
SResolved Edit(CQBObject_0_2* object, const char* where) {
    // The save check runs before TextChanged, so an edit refused during a save leaves the cached
    // text in place. Once the check passes, the cache is dropped before the editor is called, so a
    // failure in the editor call still leaves it dropped.
    SResolved r = Resolve(object, where);
    if (r.plugin->Access().IsSaving(r.plugin->GetDocument(r.key)))
        throw fw::Exception(std::string(where) + " - Document is being saved");
    r.plugin->TextChanged();
    return r;
}

// Turns a plug-in location into the editor's type. Only a null pointer is refused; x and y go to
// the editor unchecked, for it to judge.
Inkwell::CTextLocation Location(const SPluginLocation* at, const char* where) {
    if (!at)
        throw fw::Exception(std::string(where) + " - Invalid arguments");
    return Inkwell::CTextLocation(at->x, at->y);
}

// Converts all n plug-in strings before the editor is touched, so one line that will not convert
// fails the whole call with nothing changed. A null array is accepted only with n of 0, giving an
// empty vector; a negative n is refused.
std::vector<tlib::TString> Lines(const char* const* texts, int32_t n, const char* where) {
    if (n < 0 || (!texts && n > 0))
        throw fw::Exception(std::string(where) + " - Invalid arguments");
    std::vector<tlib::TString> lines;
    for (int32_t i = 0; i < n; i++)
        lines.push_back(From1252(texts[i], where));
    return lines;
}

// Adjacent string literals join at compile time, so DOC "Text()" is the single literal
// "CQBDocumentFunctions_0_2::Text()", used as the error prefix.
#define DOC "CQBDocumentFunctions_0_2::"
#define UI "CQBUIFunctions_0_2::"

// Raises the plug-in's own text as an exception inside HostBoundary, so it takes the same path as
// any host failure. A null text gives an empty message.
void __cdecl PluginError(const char* text) {
    HostBoundary<void>([&] { throw fw::Exception(text ? std::string(text) : std::string()); });
}

// Goes through Edit, so opening a modify block is refused during a save and drops the cached text.
// EndModify uses only Resolve, so a block can still be closed while the document saves.
void __cdecl BeginModify(CQBObject_0_2* o) {
    HostBoundary<void>(
        [&] { Edit(o, "CQBEditFunctions_0_2::BeginModify()").editor->BeginModify(); });
}
void __cdecl EndModify(CQBObject_0_2* o) {
    HostBoundary<void>(
        [&] { Resolve(o, "CQBEditFunctions_0_2::EndModify()").editor->EndModify(); });
}
void __cdecl Write(CQBObject_0_2* o, const char* text, bool select) {
    HostBoundary<void>([&] {
        const char* where = "CQBEditFunctions_0_2::Write()";
        Edit(o, where).editor->Write(From1252(text, where), select);
    });
}

// A read: only Resolve, with no save check, returning whatever CPluginInterface_0_2::Text holds
// for this document key.
const char* __cdecl Text(CQBObject_0_2* o) {
    return HostBoundary<const char*>([&] {
        SResolved r = Resolve(o, DOC "Text()");
        return r.plugin->Text(r.key);
    });
}
int32_t __cdecl GetTextLength(CQBObject_0_2* o) {
    return HostBoundary<int32_t>(
        [&] { return Resolve(o, DOC "GetTextLength()").editor->GetTextLength(); });
}
// The line is converted to code page 1252 and handed out through NewString. The plug-in gives it
// back with FreeLine on an object of the same plug-in.
char* __cdecl GetLine(CQBObject_0_2* o, int32_t line) {
    return HostBoundary<char*>([&] {
        SResolved r = Resolve(o, DOC "GetLine()");
        return r.plugin->NewString(To1252(r.editor->GetLine(line), DOC "GetLine()"));
    });
}
// When FreeString returns false for the pointer, the call raises an Invalid line error rather than
// ignoring it.
void __cdecl FreeLine(CQBObject_0_2* o, char* line) {
    HostBoundary<void>([&] {
        if (!Resolve(o, DOC "FreeLine()").plugin->FreeString(line))
            throw fw::Exception(DOC "FreeLine() - Invalid line");
    });
}
int32_t __cdecl GetLineLength(CQBObject_0_2* o, int32_t line) {
    return HostBoundary<int32_t>(
        [&] { return Resolve(o, DOC "GetLineLength()").editor->GetLineLength(line); });
}
int32_t __cdecl GetNumLines(CQBObject_0_2* o) {
    return HostBoundary<int32_t>(
        [&] { return Resolve(o, DOC "GetNumLines()").editor->GetNumLines(); });
}
void __cdecl Insert(CQBObject_0_2* o, int32_t index, const char* text) {
    HostBoundary<void>(
        [&] { Edit(o, DOC "Insert()").editor->Insert(index, From1252(text, DOC "Insert()")); });
}
void __cdecl InsertLoc(CQBObject_0_2* o, const SPluginLocation* at, const char* text) {
    HostBoundary<void>([&] {
        const char* where = DOC "InsertLoc()";
        Edit(o, where).editor->Insert(Location(at, where), From1252(text, where));
    });
}
// Like the other index-based edits, start and end go to the editor unchecked; in this file only
// pointer arguments and text conversion are tested.
void __cdecl Remove(CQBObject_0_2* o, int32_t start, int32_t end) {
    HostBoundary<void>([&] { Edit(o, DOC "Remove()").editor->Remove(start, end); });
}
void __cdecl RemoveLoc(CQBObject_0_2* o, const SPluginLocation* start, const SPluginLocation* end) {
    HostBoundary<void>([&] {
        const char* where = DOC "RemoveLoc()";
        Edit(o, where).editor->Remove(Location(start, where), Location(end, where));
    });
}
void __cdecl RemoveLengthLoc(CQBObject_0_2* o, const SPluginLocation* at, int32_t length) {
    HostBoundary<void>([&] {
        const char* where = DOC "RemoveLengthLoc()";
        Edit(o, where).editor->RemoveLength(Location(at, where), length);
    });
}
void __cdecl RemoveLength(CQBObject_0_2* o, int32_t index, int32_t length) {
    HostBoundary<void>([&] { Edit(o, DOC "RemoveLength()").editor->RemoveLength(index, length); });
}
void __cdecl Replace(CQBObject_0_2* o, int32_t start, int32_t end, const char* text) {
    HostBoundary<void>([&] {
        const char* where = DOC "Replace()";
        Edit(o, where).editor->Replace(start, end, From1252(text, where));
    });
}
void __cdecl ReplaceLoc(CQBObject_0_2* o, const SPluginLocation* start, const SPluginLocation* end,
                        const char* text) {
    HostBoundary<void>([&] {
        const char* where = DOC "ReplaceLoc()";
        Edit(o, where).editor->Replace(Location(start, where), Location(end, where),
                                       From1252(text, where));
    });
}
void __cdecl ReplaceLengthLoc(CQBObject_0_2* o, const SPluginLocation* at, int32_t length,
                              const char* text) {
    HostBoundary<void>([&] {
        const char* where = DOC "ReplaceLengthLoc()";
        Edit(o, where).editor->ReplaceLength(Location(at, where), length, From1252(text, where));
    });
}
void __cdecl ReplaceLength(CQBObject_0_2* o, int32_t index, int32_t length, const char* text) {
    HostBoundary<void>([&] {
        const char* where = DOC "ReplaceLength()";
        Edit(o, where).editor->ReplaceLength(index, length, From1252(text, where));
    });
}
// Position lookups are reads through Resolve, so they work during a save and leave the cached text
// valid.
int32_t __cdecl BufferPos(CQBObject_0_2* o, int32_t line, int32_t column) {
    return HostBoundary<int32_t>(
        [&] { return Resolve(o, DOC "BufferPos()").editor->BufferPos(line, column); });
}
int32_t __cdecl LineFromPos(CQBObject_0_2* o, int32_t index) {
    return HostBoundary<int32_t>(
        [&] { return Resolve(o, DOC "LineFromPos()").editor->LineFromPos(index); });
}
void __cdecl InsertLine(CQBObject_0_2* o, int32_t line, const char* text) {
    HostBoundary<void>([&] {
        const char* where = DOC "InsertLine()";
        Edit(o, where).editor->InsertLine(line, From1252(text, where));
    });
}
void __cdecl InsertLines(CQBObject_0_2* o, int32_t line, const char* const* texts, int32_t n) {
    HostBoundary<void>([&] {
        const char* where = DOC "InsertLines()";
        // Edit runs before Lines, so the save check and the cache drop come before any line is
        // converted.
        SResolved r = Edit(o, where);
        std::vector<tlib::TString> lines = Lines(texts, n, where);
        // Lines has already validated n, and the vector holds exactly n strings, so the editor
        // reads no further than the converted lines.
        r.editor->InsertLines(line, lines.data(), n);
    });
}
void __cdecl RemoveLine(CQBObject_0_2* o, int32_t line) {
    HostBoundary<void>([&] { Edit(o, DOC "RemoveLine()").editor->RemoveLine(line); });
}
void __cdecl RemoveLines(CQBObject_0_2* o, int32_t first, int32_t count) {
    HostBoundary<void>([&] { Edit(o, DOC "RemoveLines()").editor->RemoveLines(first, count); });
}
void __cdecl ReplaceLine(CQBObject_0_2* o, int32_t line, const char* text) {
    HostBoundary<void>([&] {
        const char* where = DOC "ReplaceLine()";
        Edit(o, where).editor->ReplaceLine(line, From1252(text, where));
    });
}
void __cdecl ReplaceLines(CQBObject_0_2* o, int32_t first, int32_t count, const char* const* texts,
                          int32_t n) {
    HostBoundary<void>([&] {
        const char* where = DOC "ReplaceLines()";
        SResolved r = Edit(o, where);
        std::vector<tlib::TString> lines = Lines(texts, n, where);
        // Only n, the number of new strings, is checked and converted by Lines; first and count go
        // to the editor unchecked.
        r.editor->ReplaceLines(first, count, lines.data(), n);
    });
}

// The UI calls resolve the editor as well but use only the document and the owner. flags go to
// ShowMessageBox unchecked, and its result is returned as is.
int32_t __cdecl UiMessageBox(CQBObject_0_2* o, const char* text, uint32_t flags) {
    return HostBoundary<int32_t>([&] {
        const char* where = UI "MessageBox()";
        SResolved r = Resolve(o, where);
        return r.plugin->Access().ShowMessageBox(r.plugin->GetDocument(r.key),
                                                 From1252(text, where), flags);
    });
}
bool __cdecl IsMenuItemChecked(CQBObject_0_2* o, const char* item) {
    return HostBoundary<bool>([&] {
        const char* where = UI "IsMenuItemChecked()";
        SResolved r = Resolve(o, where);
        return r.plugin->Access().IsMenuItemChecked(r.plugin->GetDocument(r.key),
                                                    r.plugin->GetOwner(), From1252(item, where));
    });
}
void __cdecl SetMenuItemChecked(CQBObject_0_2* o, const char* item, bool checked) {
    HostBoundary<void>([&] {
        const char* where = UI "SetMenuItemChecked()";
        SResolved r = Resolve(o, where);
        r.plugin->Access().SetMenuItemChecked(r.plugin->GetDocument(r.key), r.plugin->GetOwner(),
                                              From1252(item, where), checked);
    });
}
char* __cdecl GetSelectedRadioItem(CQBObject_0_2* o, const char* item) {
    return HostBoundary<char*>([&] {
        const char* where = UI "GetSelectedRadioItem()";
        SResolved r = Resolve(o, where);
        // The selected name comes back as a code page 1252 copy from NewString, to be returned
        // through UiFreeString.
        tlib::TString name = r.plugin->Access().GetSelectedRadioItem(
            r.plugin->GetDocument(r.key), r.plugin->GetOwner(), From1252(item, where));
        return r.plugin->NewString(To1252(name, where));
    });
}
void __cdecl UiFreeString(CQBObject_0_2* o, char* text) {
    HostBoundary<void>([&] {
        // Releases through the same CPluginInterface_0_2::FreeString as FreeLine; only the error
        // text differs.
        if (!Resolve(o, UI "FreeString()").plugin->FreeString(text))
            throw fw::Exception(UI "FreeString() - Invalid string");
    });
}
void __cdecl SetSelectedRadioItem(CQBObject_0_2* o, const char* item) {
    HostBoundary<void>([&] {
        const char* where = UI "SetSelectedRadioItem()";
        SResolved r = Resolve(o, where);
        r.plugin->Access().SetSelectedRadioItem(r.plugin->GetDocument(r.key), r.plugin->GetOwner(),
                                                From1252(item, where));
    });
}

// Returns true at the end of the data, after resetting the reader, and false when one character
// was stored in *c. *c is written only on success. The streams are found from pluginId and
// documentKey directly, without Resolve.
bool __cdecl ReadChar(CQBObject_0_2* o, char* c) {
    return HostBoundary<bool>([&] {
        if (!o || !c)
            throw fw::Exception("CQBInStreamFunctions_0_2::ReadChar() - Invalid arguments");
        CPluginInterface_0_2* plugin =
            CPluginInterfaceHandler_0_2::Instance().GetInterface(o->pluginId);
        CPluginInterface_0_2::SSaveStreams& s = plugin->Streams(o->documentKey);
        if (!s.reader->HasData()) {
            s.reader->Reset();
            return true;
        }
        uint32_t code = s.reader->NextChar();
        // Only what code page 1252 carries one to one; never a "?" instead.
        wchar_t unit = static_cast<wchar_t>(code);
        char byte = 0;
        BOOL usedDefault = FALSE;
        // The cast above keeps only the low 16 bits, so a code above 0xFFFF is refused first, and
        // the || skips the conversion. For example, 0x1F600 fails here, while 0x41 becomes the
        // byte 0x41.
        if (code > 0xFFFF ||
            WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &unit, 1, &byte, 1, nullptr,
                                &usedDefault) != 1 ||
            usedDefault)
            throw fw::Exception("WideCharToMultiByte() failed");
        *c = byte;
        return false;
    });
}

void __cdecl WriteChar(CQBObject_0_2* o, char c) {
    HostBoundary<void>([&] {
        if (!o)
            throw fw::Exception("CQBOutStreamFunctions_0_2::WriteChar() - Invalid arguments");
        CPluginInterface_0_2* plugin =
            CPluginInterfaceHandler_0_2::Instance().GetInterface(o->pluginId);
        CPluginInterface_0_2::SSaveStreams& s = plugin->Streams(o->documentKey);
        wchar_t unit;
        // Converts one code page 1252 byte to one UTF-16 unit, whose sizeof unit bytes go to the
        // sink. The sink's result is not checked here, unlike in WriteData.
        if (MultiByteToWideChar(1252, 0, &c, 1, &unit, 1) != 1)
            throw fw::Exception(
                "CQBOutStreamFunctions_0_2::WriteChar() - MultiByteToWideChar() failed");
        s.sink->WriteData(&unit, sizeof unit);
    });
}

bool __cdecl WriteData(CQBObject_0_2* o, const char* data, int32_t length) {
    return HostBoundary<bool>([&] {
        // Null data is accepted only with length 0, and a negative length is refused.
        if (!o || length < 0 || (!data && length > 0))
            throw fw::Exception("CQBOutStreamFunctions_0_2::WriteData() - Invalid arguments");
        CPluginInterface_0_2* plugin =
            CPluginInterfaceHandler_0_2::Instance().GetInterface(o->pluginId);
        CPluginInterface_0_2::SSaveStreams& s = plugin->Streams(o->documentKey);
        // The first pass, without a buffer, only counts units. A length of 0 leaves units at 0 and
        // so ends in the (0) error rather than in an empty write.
        int units = length ? MultiByteToWideChar(1252, 0, data, length, nullptr, 0) : 0;
        if (units <= 0)
            throw fw::Exception(
                "CQBOutStreamFunctions_0_2::WriteData() - MultiByteToWideChar() failed (0)");
        std::vector<wchar_t> buffer(static_cast<size_t>(units));
        // The second pass must fill the whole vector. As 1252 is a single-byte code page, 5 bytes
        // give 5 units, and 10 bytes go to the sink, whose bool is returned.
        if (MultiByteToWideChar(1252, 0, data, length, buffer.data(), units) != units)
            throw fw::Exception(
                "CQBOutStreamFunctions_0_2::WriteData() - MultiByteToWideChar() failed (1)");
        return s.sink->WriteData(buffer.data(), static_cast<uint32_t>(units * sizeof(wchar_t)));
    });
}

// Positional aggregate initialisation: each inner brace fills one group of SPluginTable_0_2 in
// declaration order, so the entries must keep their order. The groups hold 1 + 3 + 24 + 6 + 1 + 2
// entries.
const SPluginTable_0_2 functions = {
    {PluginError},
    {BeginModify, EndModify, Write},
    {Text,       GetTextLength, GetLine,          FreeLine,      GetLineLength,   GetNumLines,
     Insert,     InsertLoc,     Remove,           RemoveLoc,     RemoveLengthLoc, RemoveLength,
     Replace,    ReplaceLoc,    ReplaceLengthLoc, ReplaceLength, BufferPos,       LineFromPos,
     InsertLine, InsertLines,   RemoveLine,       RemoveLines,   ReplaceLine,     ReplaceLines},
    {UiMessageBox, IsMenuItemChecked, SetMenuItemChecked, GetSelectedRadioItem, UiFreeString,
     SetSelectedRadioItem},
    {ReadChar},
    {WriteChar, WriteData},
};

} // namespace

// Returns the address of the namespace-scope table, which lives for the whole run and is the same
// for every caller.
const SPluginTable_0_2* CPluginInterfaceHandler_0_2::GetFunctions() const {
    return &functions;
}
