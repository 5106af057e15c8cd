#include "plugin-host/interfaces/CPluginModules.h"

#include <atomic>
#include <cstdint>

namespace {

// A fixed table: readers in exception handlers never meet a reallocation.
// A slot is in use while `base` is not 0; `end` and `owner` are written
// before `base` is published.
struct SSlot {
    std::atomic<uintptr_t> base{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> faulted{false};
    CPluginInstance* owner = nullptr;
};

constexpr int kSlots = 256;
SSlot slots[kSlots];

uintptr_t ImageSize(HMODULE module) {
    auto* base = reinterpret_cast<const unsigned char*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return 0;
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->Signature == IMAGE_NT_SIGNATURE ? nt->OptionalHeader.SizeOfImage : 0;
}

SSlot* SlotOf(HMODULE module) {
    uintptr_t base = reinterpret_cast<uintptr_t>(module);
    for (SSlot& slot : slots)
        if (base && slot.base.load(std::memory_order_acquire) == base)
            return &slot;
    return nullptr;
}

} // namespace

void CPluginModules::Add(HMODULE module, CPluginInstance* owner) {
    if (!module)
        return;
    uintptr_t base = reinterpret_cast<uintptr_t>(module);
    uintptr_t size = ImageSize(module);
    // The same library loaded again (a faulted one is never freed): it keeps
    // its entry, and whether it faulted.
    SSlot* same = SlotOf(module);
    if (same && same->end.load(std::memory_order_relaxed) == base + size) {
        same->owner = owner;
        return;
    }
    // An entry over the same addresses belongs to a library that is gone.
    for (SSlot& slot : slots) {
        uintptr_t other = slot.base.load(std::memory_order_acquire);
        if (other && other < base + size && base < slot.end.load(std::memory_order_relaxed))
            slot.base.store(0, std::memory_order_release);
    }
    for (SSlot& slot : slots) {
        if (slot.base.load(std::memory_order_acquire) != 0)
            continue;
        slot.owner = owner;
        slot.faulted.store(false, std::memory_order_relaxed);
        slot.end.store(base + size, std::memory_order_relaxed);
        slot.base.store(base, std::memory_order_release);
        return;
    }
    // More plug-in libraries than slots: the rest are not told apart from
    // the host's own code.
}

void CPluginModules::Remove(HMODULE module) {
    if (SSlot* slot = SlotOf(module)) {
        slot->base.store(0, std::memory_order_release);
        slot->owner = nullptr;
    }
}

void CPluginModules::ForgetOwner(CPluginInstance* owner) {
    for (SSlot& slot : slots)
        if (owner && slot.owner == owner)
            slot.owner = nullptr;
}

HMODULE CPluginModules::Find(const void* address) {
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    for (SSlot& slot : slots) {
        uintptr_t base = slot.base.load(std::memory_order_acquire);
        if (base && at >= base && at < slot.end.load(std::memory_order_relaxed))
            return reinterpret_cast<HMODULE>(base);
    }
    return nullptr;
}

bool CPluginModules::Any() {
    for (SSlot& slot : slots)
        if (slot.base.load(std::memory_order_acquire))
            return true;
    return false;
}

CPluginInstance* CPluginModules::OwnerOf(HMODULE module) {
    SSlot* slot = SlotOf(module);
    return slot ? slot->owner : nullptr;
}

void CPluginModules::MarkFaulted(HMODULE module) {
    if (SSlot* slot = SlotOf(module))
        slot->faulted.store(true, std::memory_order_release);
}

bool CPluginModules::IsFaulted(HMODULE module) {
    SSlot* slot = SlotOf(module);
    return slot && slot->faulted.load(std::memory_order_acquire);
}
