/*
 * A fake host for the kit's tests: FakeHost fills a CPluginFunctions_0_3 with the local functions
 * below, which act on its fields (the document's lines, sources, sinks, menu checks, started
 * operations) and log each call in calls for the tests to count. The free functions reach the
 * instance through current, which the constructor sets, so they work on the most recently built
 * FakeHost. Host errors are simulated by throwing FakeHostError, and every string handed out is
 * tracked in stringsOut, so unfreed or double-freed strings show up.
 */
#include "FakeHost.h"

#include <cstring>

namespace {

FakeHost* current = nullptr;

FakeHost& H() {
    return FakeHost::Current();
}

[[noreturn]] void Fail(const wchar_t* text) {
    throw FakeHostError{text};
}

// Accepts 0 to size-1 and throws FakeHostError for anything else, so a call with a bad line fails
// instead of indexing past the lines.
int CheckLine(int32_t line) {
    if (line < 0 || line >= static_cast<int32_t>(H().lines.size()))
        Fail(L"Fake::GetLine() - Invalid line");
    return line;
}

// The message is copied, logged and stored in errors under the lock before any check, so a test
// still sees the report when the fake then throws.
void __cdecl PluginError(const SPluginString* message) {
    std::wstring text = W(*message);
    {
        std::lock_guard<std::recursive_mutex> guard(H().lock);
        H().Log(pfPluginError, SObjectHandle{0, 0});
        H().errors.push_back(text);
    }
    // A zero length must still come with a readable pointer.
    if (!message->data)
        Fail(L"Fake::PluginError() - null text");
    // Throwing stands in for the host's error, which the kit's ReportToHost expects never to
    // return.
    throw FakeHostError{text};
}

void __cdecl ReleaseObject(SObjectHandle h) {
    H().Log(pfReleaseObject, h);
}

void __cdecl FreeString(SPluginString s) {
    H().Log(pfFreeString, SObjectHandle{0, 0});
    // An unknown pointer, or one freed before, only raises badFrees; a known one is erased first,
    // so a second free of it counts as bad.
    if (H().stringsOut.erase(s.data) == 0) {
        H().badFrees++;
        return;
    }
    delete[] s.data;
}

void __cdecl Invoke(uint32_t index, void* block) {
    // The recursive lock lets the invoked function log again on the same thread while Invoke still
    // holds it.
    std::lock_guard<std::recursive_mutex> guard(H().lock);
    // The function index is logged in the objectId slot, so CountCalls(pfInvoke, index) counts the
    // invokes of one function.
    H().Log(pfInvoke, SObjectHandle{index, 0});
    if (!QbInvokeAllowed_0_3(index) || !block)
        Fail(L"Fake::Invoke() - Invalid function index");
    typedef void(__cdecl * BlockFunction)(void*);
    // Indexes the table as an array of entries, so an index picks the function stored at that
    // slot.
    BlockFunction f = reinterpret_cast<const BlockFunction*>(&H().table)[index];
    try {
        f(block);
    } catch (const FakeHostError&) {
        // Any fake error inside the invoked function is replaced by "Invoke error", so a test that
        // expects a message from an invoked function sees this text instead.
        Fail(L"Invoke error");
    }
}

SFileSinkInfo __cdecl CreateTemporaryFileSink(SObjectHandle, SPluginString) {
    Fail(L"Fake::CreateTemporaryFileSink() - not offered");
}
void __cdecl GetPluginDirectory(SObjectHandle, SPluginString*) {
    Fail(L"Fake::GetPluginDirectory() - not offered");
}

void __cdecl BeginModify(const SBlockDocument* b) {
    H().Log(pfBeginModify, b->document);
    // modifyDepth rises and falls with each pair, so a test can check that every BeginModify was
    // matched by an EndModify.
    H().modifyDepth++;
}
void __cdecl EndModify(const SBlockDocument* b) {
    H().Log(pfEndModify, b->document);
    H().modifyDepth--;
}
void __cdecl Write(SObjectHandle, SPluginString, bool) {
    Fail(L"Fake::Write() - not offered");
}
int32_t __cdecl GetViewLine(const SBlockDocument*) {
    return 0;
}
void __cdecl SetViewLine(const SBlockLine* b) {
    H().Log(pfSetViewLine, b->document);
}
void __cdecl GetTextSource(SObjectHandle, SObjectHandle*) {
    Fail(L"Fake - not offered");
}
int32_t __cdecl GetTextLength(SObjectHandle h) {
    H().Log(pfGetTextLength, h);
    // Each line counts its length plus one for a line break, the last line too: lines "ab" and ""
    // give 3 + 1 = 4.
    int32_t n = 0;
    for (const std::wstring& l : H().lines)
        n += static_cast<int32_t>(l.size()) + 1;
    return n;
}
void __cdecl GetLine(SObjectHandle h, int32_t line, SPluginString* out) {
    H().Log(pfGetLine, h);
    *out = H().NewString(H().lines[CheckLine(line)]);
}
int32_t __cdecl GetLineLength(SObjectHandle h, int32_t line) {
    H().Log(pfGetLineLength, h);
    return static_cast<int32_t>(H().lines[CheckLine(line)].size());
}
int32_t __cdecl GetNumLines(SObjectHandle h) {
    H().Log(pfGetNumLines, h);
    return static_cast<int32_t>(H().lines.size());
}
void __cdecl NotOffered(const void*) {
    Fail(L"Fake - not offered");
}
int32_t __cdecl BufferPos(SObjectHandle, int32_t, int32_t) {
    Fail(L"Fake - not offered");
}
int32_t __cdecl LineFromPos(SObjectHandle, int32_t) {
    Fail(L"Fake - not offered");
}
void __cdecl InsertLine(const SBlockLineText* b) {
    H().Log(pfInsertLine, b->document);
    // line may equal the line count, which appends after the last line.
    if (b->line < 0 || b->line > static_cast<int32_t>(H().lines.size()))
        Fail(L"Fake::InsertLine() - Invalid line");
    // The editor's lines hold no newline.
    if (W(b->text).find(L'\n') != std::wstring::npos)
        Fail(L"Fake::InsertLine() - Invalid text");
    H().lines.insert(H().lines.begin() + b->line, W(b->text));
}
void __cdecl RemoveLines(const SBlockFirstCount* b) {
    H().Log(pfRemoveLines, b->document);
    H().lines.erase(H().lines.begin() + b->first, H().lines.begin() + b->first + b->count);
}
void __cdecl ReplaceLine(const SBlockLineText* b) {
    H().Log(pfReplaceLine, b->document);
    H().lines[CheckLine(b->line)] = W(b->text);
}
void __cdecl ReplaceLines(const SBlockReplaceLines* b) {
    H().Log(pfReplaceLines, b->document);
    // The arguments are recorded before they are checked, so a rejected call still shows up in
    // replaced.
    H().replaced.push_back({b->first, b->count, b->n});
    if (b->first < 0 || b->count < 0 ||
        b->first + b->count > static_cast<int32_t>(H().lines.size()))
        Fail(L"Fake::ReplaceLines() - Invalid arguments");
    // The new lines are copied out of the block before any lines are erased.
    std::vector<std::wstring> fresh;
    for (int32_t i = 0; i < b->n; i++)
        fresh.push_back(W(b->lines[i]));
    H().lines.erase(H().lines.begin() + b->first, H().lines.begin() + b->first + b->count);
    H().lines.insert(H().lines.begin() + b->first, fresh.begin(), fresh.end());
}
int32_t __cdecl MessageBox(SObjectHandle h, SPluginString text, uint32_t) {
    H().Log(pfMessageBox, h);
    H().boxes.push_back(W(text));
    // duringBox lets a test act while the box is up, as a message loop of the real host could, for
    // example deleting the document.
    if (H().duringBox)
        H().duringBox();
    return 1;
}
bool __cdecl IsMenuItemChecked(SObjectHandle h, SPluginString item) {
    H().Log(pfIsMenuItemChecked, h);
    return H().checks[W(item)];
}
void __cdecl SetMenuItemChecked(SObjectHandle h, SPluginString item, bool checked) {
    H().Log(pfSetMenuItemChecked, h);
    H().checks[W(item)] = checked;
}
void __cdecl GetSelectedRadioItem(SObjectHandle, SPluginString, SPluginString*) {
    Fail(L"Fake - not offered");
}
void __cdecl SetSelectedRadioItem(SObjectHandle, SPluginString) {
    Fail(L"Fake - not offered");
}
void __cdecl StartBackgroundOperation(SObjectHandle h, uint32_t value) {
    H().Log(pfStartBackgroundOperation, h);
    // failStart makes the host refuse the start; the kit's unique_ptr still owns the operation
    // then and frees it.
    if (H().failStart)
        Fail(L"Fake::StartBackgroundOperation() - Document is busy");
    // value is the address the kit packed into a 32-bit value, which a test can use to run the
    // operation later.
    H().startedOperations.push_back(value);
}

FakeSource& SourceOf(SObjectHandle h) {
    auto found = H().sources.find(h.objectId);
    if (found == H().sources.end())
        Fail(L"Fake::GetSource() - Invalid object");
    return found->second;
}
bool __cdecl SourceHasData(SObjectHandle h) {
    H().Log(pfSourceHasData, h);
    FakeSource& s = SourceOf(h);
    return s.position < s.text.size();
}
bool __cdecl SourceReadData(SObjectHandle h, const void** data, uint32_t* bytes) {
    H().Log(pfSourceReadData, h);
    FakeSource& s = SourceOf(h);
    if (s.position >= s.text.size())
        return true;
    // Hands out at most blockUnits code units per call: with 10 units and blockUnits 4 the calls
    // yield 4, 4 and 2 units (8, 8 and 4 bytes), then return true with nothing read.
    size_t n = std::min(s.blockUnits, s.text.size() - s.position);
    *data = s.text.data() + s.position;
    *bytes = static_cast<uint32_t>(n * 2);
    s.position += n;
    return false;
}
bool __cdecl SourceReadDataSize(SObjectHandle, uint32_t, const void**) {
    Fail(L"Fake - not offered");
}
bool __cdecl SinkWriteData(SObjectHandle h, const void* data, uint32_t bytes) {
    H().Log(pfSinkWriteData, h);
    auto found = H().sinks.find(h.objectId);
    if (found == H().sinks.end())
        Fail(L"Fake::GetSink() - Invalid object");
    FakeSink& sink = found->second;
    sink.writes++;
    // A write after the sink answered "full" is still taken but counted, so a test can check that
    // the kit waits for the next event.
    if (sink.full)
        sink.writesAfterFull++;
    sink.written.append(static_cast<const wchar_t*>(data), bytes / 2);
    sink.takenBytes += bytes;
    // Example: with capacityBytes 16384 and flushes of 8192 bytes, the first write answers false
    // and the second answers true.
    if (sink.takenBytes >= sink.capacityBytes)
        sink.full = true;
    return sink.full;
}
void __cdecl FileSinkClose(SObjectHandle) {
    Fail(L"Fake - not offered");
}
bool __cdecl FileSinkWriteData(SObjectHandle, const void*, uint32_t) {
    Fail(L"Fake - not offered");
}

} // namespace

FakeHost::FakeHost() {
    // Zeroing first leaves every entry the constructor does not set as null.
    std::memset(&table, 0, sizeof table);
    table.PluginError = PluginError;
    table.ReleaseObject = ReleaseObject;
    table.FreeString = FreeString;
    table.Invoke = Invoke;
    table.CreateTemporaryFileSink = CreateTemporaryFileSink;
    table.GetPluginDirectory = GetPluginDirectory;
    table.BeginModify = BeginModify;
    table.EndModify = EndModify;
    table.Write = Write;
    table.GetViewLine = GetViewLine;
    table.SetViewLine = SetViewLine;
    table.GetTextSource = GetTextSource;
    table.GetTextLength = GetTextLength;
    table.GetLine = GetLine;
    table.GetLineLength = GetLineLength;
    table.GetNumLines = GetNumLines;
    // Entries the fake does not offer share NotOffered, cast to each entry's type, which throws as
    // soon as it is called.
    table.Insert = reinterpret_cast<decltype(table.Insert)>(NotOffered);
    table.InsertLoc = reinterpret_cast<decltype(table.InsertLoc)>(NotOffered);
    table.Remove = reinterpret_cast<decltype(table.Remove)>(NotOffered);
    table.RemoveLoc = reinterpret_cast<decltype(table.RemoveLoc)>(NotOffered);
    table.RemoveLengthLoc = reinterpret_cast<decltype(table.RemoveLengthLoc)>(NotOffered);
    table.RemoveLength = reinterpret_cast<decltype(table.RemoveLength)>(NotOffered);
    table.Replace = reinterpret_cast<decltype(table.Replace)>(NotOffered);
    table.ReplaceLoc = reinterpret_cast<decltype(table.ReplaceLoc)>(NotOffered);
    table.ReplaceLengthLoc = reinterpret_cast<decltype(table.ReplaceLengthLoc)>(NotOffered);
    table.ReplaceLength = reinterpret_cast<decltype(table.ReplaceLength)>(NotOffered);
    table.BufferPos = BufferPos;
    table.LineFromPos = LineFromPos;
    table.InsertLine = InsertLine;
    table.InsertLines = reinterpret_cast<decltype(table.InsertLines)>(NotOffered);
    table.RemoveLine = reinterpret_cast<decltype(table.RemoveLine)>(NotOffered);
    table.RemoveLines = RemoveLines;
    table.ReplaceLine = ReplaceLine;
    table.ReplaceLines = ReplaceLines;
    table.MessageBox = MessageBox;
    table.IsMenuItemChecked = IsMenuItemChecked;
    table.SetMenuItemChecked = SetMenuItemChecked;
    table.GetSelectedRadioItem = GetSelectedRadioItem;
    table.SetSelectedRadioItem = SetSelectedRadioItem;
    table.StartBackgroundOperation = StartBackgroundOperation;
    table.SourceHasData = SourceHasData;
    table.SourceReadData = SourceReadData;
    table.SourceReadDataSize = SourceReadDataSize;
    table.SinkWriteData = SinkWriteData;
    table.FileSinkClose = FileSinkClose;
    table.FileSinkWriteData = FileSinkWriteData;
    // From here the free functions above act on this instance.
    current = this;
}

FakeHost::~FakeHost() {
    // Strings the kit never freed are deleted here, so a test does not leak them.
    for (const wchar_t* s : stringsOut)
        delete[] s;
    current = nullptr;
}

FakeHost& FakeHost::Current() {
    return *current;
}

void FakeHost::Log(int function, SObjectHandle handle) {
    // Calls can come from a worker thread through Invoke, so the log is guarded.
    std::lock_guard<std::recursive_mutex> guard(lock);
    calls.push_back(FakeCall{function, handle});
}

int FakeHost::CountCalls(int function) const {
    int n = 0;
    for (const FakeCall& c : calls)
        n += c.function == function;
    return n;
}

// Counts only the calls whose handle has objectId, which for Invoke is the function index.
int FakeHost::CountCalls(int function, uint32_t objectId) const {
    int n = 0;
    for (const FakeCall& c : calls)
        n += c.function == function && c.handle.objectId == objectId;
    return n;
}

SPluginString FakeHost::NewString(const std::wstring& text) {
    // Never null, also for an empty line.
    wchar_t* units = new wchar_t[text.size() + 1];
    // The extra unit keeps the pointer non-null for an empty line; the length sent excludes it.
    std::copy(text.begin(), text.end(), units);
    stringsOut.insert(units);
    return SPluginString{static_cast<uint32_t>(text.size()), units};
}
