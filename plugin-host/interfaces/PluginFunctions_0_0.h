// The host functions of interface 0.0 and the state of one Activate call.
#pragma once

#include "plugin-host/abi/PluginAbi.h"

#include <memory>
#include <vector>

class JInkwell;

struct SActivateState_0_0 {
    JInkwell* editor = nullptr;
    // The current text copy (null after a change); every copy handed out
    // stays in `buffers` until the call ends.
    const char* text = nullptr;
    std::vector<std::unique_ptr<char[]>> buffers;
    // Line buffers held until FreeLine (most recent last) or the call's end.
    std::vector<std::unique_ptr<char[]>> lines;
};

const CInkEdit_0_0& PluginFunctionTable_0_0();

// Makes `state` the current one for its lifetime, restoring the previous
// one (a nested call's) afterwards.
class CActivateScope_0_0 {
public:
    explicit CActivateScope_0_0(SActivateState_0_0& state);
    ~CActivateScope_0_0();
    CActivateScope_0_0(const CActivateScope_0_0&) = delete;
    CActivateScope_0_0& operator=(const CActivateScope_0_0&) = delete;

private:
    SActivateState_0_0* saved;
};
