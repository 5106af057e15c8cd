#include "plugin-host/guard/CPluginModules.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// A fixed table: readers in exception handlers never meet a reallocation.
//
// The addresses of a slot change under a sequence number (one writer, the
// user-interface thread): it is odd while they change, and a reader that
// sees the same even number before and after its reads has read one
// library's addresses. The library's flags share the word with the number,
// so a flag is set only while the slot still holds the library it was meant
// for, and a library put in the slot starts with none.
constexpr uint32_t kFaulted = 1;
constexpr uint32_t kReportWaiting = 2;
constexpr uint32_t kFlags = kFaulted | kReportWaiting;
constexpr uint32_t kStep = 4;

struct SRange {
    uintptr_t base = 0; // 0: the slot is free
    uintptr_t end = 0;
    uintptr_t codeBegin = 0;
    uintptr_t codeEnd = 0;
};

struct SSlot {
    std::atomic<uint32_t> state{0};
    std::atomic<uintptr_t> base{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<uintptr_t> codeBegin{0};
    std::atomic<uintptr_t> codeEnd{0};
    // One per load; null for an owner object that went. User-interface
    // thread only.
    std::vector<CPluginInstance*> holders;
};

constexpr int kSlots = 256;
SSlot slots[kSlots];

bool Changing(uint32_t state) {
    return (state / kStep) & 1;
}

bool SameAddresses(uint32_t a, uint32_t b) {
    return (a & ~kFlags) == (b & ~kFlags);
}

// A consistent copy of the slot's addresses and the state it was read at;
// false when the slot is free (or keeps changing).
bool Read(const SSlot& slot, SRange& range, uint32_t& state) {
    // Most slots are free: one load says so.
    if (!slot.base.load(std::memory_order_relaxed))
        return false;
    for (int attempt = 0; attempt < 64; attempt++) {
        state = slot.state.load(std::memory_order_acquire);
        if (Changing(state))
            continue;
        range.base = slot.base.load(std::memory_order_relaxed);
        if (!range.base)
            return false;
        range.end = slot.end.load(std::memory_order_relaxed);
        range.codeBegin = slot.codeBegin.load(std::memory_order_relaxed);
        range.codeEnd = slot.codeEnd.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (SameAddresses(slot.state.load(std::memory_order_relaxed), state))
            return true;
    }
    return false;
}

// User-interface thread: the slot holds `range` now (a free slot when its
// base is 0), with no flags.
void Publish(SSlot& slot, const SRange& range) {
    uint32_t sequence = slot.state.load(std::memory_order_relaxed) & ~kFlags;
    slot.state.store(sequence + kStep, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.base.store(range.base, std::memory_order_relaxed);
    slot.end.store(range.end, std::memory_order_relaxed);
    slot.codeBegin.store(range.codeBegin, std::memory_order_relaxed);
    slot.codeEnd.store(range.codeEnd, std::memory_order_relaxed);
    slot.state.store(sequence + 2 * kStep, std::memory_order_release);
}

// The library's image and the span of its executable sections.
SRange RangeOf(HMODULE module) {
    SRange range;
    auto* base = reinterpret_cast<const unsigned char*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    range.base = reinterpret_cast<uintptr_t>(module);
    range.end = range.base;
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return range;
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return range;
    range.end = range.base + nt->OptionalHeader.SizeOfImage;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; i++, section++) {
        if (!(section->Characteristics & IMAGE_SCN_MEM_EXECUTE))
            continue;
        uintptr_t begin = range.base + section->VirtualAddress;
        uintptr_t end = begin + section->Misc.VirtualSize;
        range.codeBegin = range.codeBegin ? std::min(range.codeBegin, begin) : begin;
        range.codeEnd = std::max(range.codeEnd, end);
    }
    return range;
}

SSlot* SlotOf(HMODULE module, uint32_t* state = nullptr) {
    uintptr_t base = reinterpret_cast<uintptr_t>(module);
    SRange range;
    uint32_t seen;
    for (SSlot& slot : slots) {
        if (base && Read(slot, range, seen) && range.base == base) {
            if (state)
                *state = seen;
            return &slot;
        }
    }
    return nullptr;
}

// Sets `flag` on the library's entry while the slot still holds it; true
// when it was not set before.
bool SetFlag(HMODULE module, uint32_t flag) {
    uint32_t state;
    SSlot* slot = SlotOf(module, &state);
    if (!slot)
        return false;
    uint32_t seen = state;
    while (!slot->state.compare_exchange_weak(state, state | flag, std::memory_order_acq_rel))
        if (!SameAddresses(state, seen))
            return false;
    return !(state & flag);
}

} // namespace

void CPluginModules::Add(HMODULE module, CPluginInstance* owner) {
    if (!module)
        return;
    SRange range = RangeOf(module);
    // The same library loaded again (by another plug-in, or after a fault,
    // when it was never freed): one more hold on its entry, which keeps
    // whether it faulted.
    SSlot* same = SlotOf(module);
    if (same && same->end.load(std::memory_order_relaxed) == range.end) {
        same->holders.push_back(owner);
        return;
    }
    // An entry over the same addresses belongs to a library that is gone.
    SRange other;
    uint32_t state;
    for (SSlot& slot : slots) {
        if (Read(slot, other, state) && other.base < range.end && range.base < other.end) {
            slot.holders.clear();
            Publish(slot, SRange());
        }
    }
    for (SSlot& slot : slots) {
        if (slot.base.load(std::memory_order_relaxed) != 0)
            continue;
        slot.holders.assign(1, owner);
        Publish(slot, range);
        return;
    }
    // More plug-in libraries than slots: the rest are not told apart from
    // the host's own code.
}

void CPluginModules::Remove(HMODULE module, CPluginInstance* owner) {
    SSlot* slot = SlotOf(module);
    if (!slot)
        return;
    auto held = std::find(slot->holders.begin(), slot->holders.end(), owner);
    if (held == slot->holders.end())
        return;
    slot->holders.erase(held);
    if (slot->holders.empty())
        Publish(*slot, SRange());
}

void CPluginModules::ForgetOwner(CPluginInstance* owner) {
    if (!owner)
        return;
    for (SSlot& slot : slots)
        std::replace(slot.holders.begin(), slot.holders.end(), owner,
                     static_cast<CPluginInstance*>(nullptr));
}

namespace {
// The library whose range [range.*begin, range.*end) holds `address`.
HMODULE FindIn(const void* address, uintptr_t SRange::*begin, uintptr_t SRange::*end) {
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    SRange range;
    uint32_t state;
    for (const SSlot& slot : slots)
        if (Read(slot, range, state) && at >= range.*begin && at < range.*end)
            return reinterpret_cast<HMODULE>(range.base);
    return nullptr;
}
} // namespace

HMODULE CPluginModules::Find(const void* address) {
    return FindIn(address, &SRange::base, &SRange::end);
}

HMODULE CPluginModules::FindCode(const void* address) {
    return FindIn(address, &SRange::codeBegin, &SRange::codeEnd);
}

bool CPluginModules::Any() {
    for (const SSlot& slot : slots)
        if (slot.base.load(std::memory_order_acquire))
            return true;
    return false;
}

std::vector<CPluginInstance*> CPluginModules::OwnersOf(HMODULE module) {
    std::vector<CPluginInstance*> owners;
    if (SSlot* slot = SlotOf(module))
        for (CPluginInstance* owner : slot->holders)
            if (owner && std::find(owners.begin(), owners.end(), owner) == owners.end())
                owners.push_back(owner);
    return owners;
}

void CPluginModules::MarkFaulted(HMODULE module) {
    SetFlag(module, kFaulted);
}

bool CPluginModules::IsFaulted(HMODULE module) {
    uint32_t state;
    return SlotOf(module, &state) && (state & kFaulted);
}

bool CPluginModules::NoteReport(HMODULE module) {
    return SetFlag(module, kReportWaiting);
}

HMODULE CPluginModules::TakeReport() {
    SRange range;
    uint32_t state;
    for (SSlot& slot : slots) {
        if (!Read(slot, range, state))
            continue;
        uint32_t current = state;
        while ((current & kReportWaiting) && SameAddresses(current, state))
            if (slot.state.compare_exchange_weak(current, current & ~kReportWaiting,
                                                 std::memory_order_acq_rel))
                return reinterpret_cast<HMODULE>(range.base);
    }
    return nullptr;
}
