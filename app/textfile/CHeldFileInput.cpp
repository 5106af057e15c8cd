#include "app/textfile/CHeldFileInput.h"

#include "base/WinApi.h"

#include <string>

namespace {

const DWORD kLongestHold = 60000;

// The two events of the hold the environment names now, made when a load
// first meets that name and kept open; a new name (a test of its own) gets
// new events. Loads run on the user-interface thread only.
struct SHoldEvents {
    std::wstring name;
    HANDLE reached = nullptr;
    HANDLE go = nullptr;
};

const SHoldEvents& Events() {
    static SHoldEvents events;
    wchar_t buffer[200];
    const DWORD length = GetEnvironmentVariableW(L"QB_TEST_LOAD_HOLD", buffer, 200);
    const std::wstring name = length > 0 && length < 200 ? std::wstring(buffer, length) : L"";
    if (name == events.name)
        return events;
    if (events.reached)
        CloseHandle(events.reached);
    if (events.go)
        CloseHandle(events.go);
    events = SHoldEvents();
    events.name = name;
    if (name.empty())
        return events;
    events.reached = CreateEventW(nullptr, TRUE, FALSE, (name + L".reached").c_str());
    events.go = CreateEventW(nullptr, TRUE, FALSE, (name + L".go").c_str());
    return events;
}

} // namespace

std::unique_ptr<ITextFileInput> CHeldFileInput::WrapIfAsked(std::unique_ptr<ITextFileInput> input) {
    const SHoldEvents& events = Events();
    if (!events.reached || !events.go)
        return input;
    return std::unique_ptr<ITextFileInput>(
        new CHeldFileInput(std::move(input), events.reached, events.go));
}

uint32_t CHeldFileInput::Read(void* data, uint32_t bytes) {
    const uint32_t got = input->Read(data, bytes);
    if (!held) {
        held = true;
        SetEvent(reached);
        WaitForSingleObject(go, kLongestHold);
    }
    return got;
}
