// A small in-memory host for the kit's tests: the 46-entry function table
// over one document of lines, save sources and sinks by object id, and a
// record of every call. PluginError throws FakeHostError, as the real host
// raises its own exception. Invoke runs the function at once on the calling
// thread under the host's lock and turns its failure into "Invoke error".
#pragma once

#include "plugin-host/abi/PluginAbi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct FakeHostError {
    std::wstring message;
};

// Runs fn and returns the text of the FakeHostError that left it ("-" when
// none did).
template <typename Fn> std::wstring HostErrorOf(Fn fn) {
    try {
        fn();
    } catch (const FakeHostError& e) {
        return e.message;
    }
    return L"-";
}

struct FakeCall {
    int function;
    SObjectHandle handle; // the handle or the block's first field
};

struct FakeSource {
    std::wstring text;
    size_t position = 0;
    size_t blockUnits = 1000;
};

struct FakeSink {
    std::wstring written;
    size_t capacityBytes = SIZE_MAX;
    size_t takenBytes = 0;
    bool full = false;
    int writesAfterFull = 0;
    int writes = 0;

    void Drain() {
        takenBytes = 0;
        full = false;
    }
};

class FakeHost {
public:
    FakeHost();
    ~FakeHost();

    static FakeHost& Current();

    CPluginFunctions_0_3 table;
    std::recursive_mutex lock;

    std::vector<FakeCall> calls;
    std::vector<std::wstring> errors; // texts given to PluginError
    std::vector<std::wstring> boxes;  // message box texts
    std::vector<std::wstring> lines;  // the document
    std::map<std::wstring, bool> checks;
    std::vector<uint32_t> startedOperations;
    std::vector<std::vector<int32_t>> replaced; // ReplaceLines: first, count, n
    std::map<uint32_t, FakeSource> sources;
    std::map<uint32_t, FakeSink> sinks;
    std::set<const wchar_t*> stringsOut;
    int badFrees = 0;
    int modifyDepth = 0;
    bool failStart = false; // StartBackgroundOperation raises
    // Runs inside MessageBox, as the box's message loop runs other work.
    std::function<void()> duringBox;

    int CountCalls(int function) const;
    int CountCalls(int function, uint32_t objectId) const;
    void Log(int function, SObjectHandle handle);
    // A new host string (as GetLine returns), tracked until FreeString.
    SPluginString NewString(const std::wstring& text);
};

inline std::wstring W(const SPluginString& s) {
    return s.length ? std::wstring(s.data, s.length) : std::wstring();
}
