/*
 * Keeps a process-wide, mutex-guarded registry of the error-text copies it allocated, mapping each
 * address to its length. Take and Discard free an address only after removing it from the
 * registry, so each copy is freed at most once.
 */
#include "app/filewatch/CErrorTextCopies.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

// Outstanding copies and their lengths.
std::map<const wchar_t*, size_t>& Copies() {
    static std::map<const wchar_t*, size_t> copies;
    return copies;
}

} // namespace

const wchar_t* CErrorTextCopies::Make(const wchar_t* text, size_t* length) {
    *length = wcslen(text);
    // The copy, terminator included, is made before the lock is taken. If registering throws, the
    // unique_ptr frees it.
    std::unique_ptr<wchar_t[]> copy(new wchar_t[*length + 1]);
    wmemcpy(copy.get(), text, *length + 1);
    std::lock_guard<std::mutex> guard(Lock());
    Copies()[copy.get()] = *length;
    return copy.release();
}

void CErrorTextCopies::Discard(const wchar_t* copy) {
    {
        std::lock_guard<std::mutex> guard(Lock());
        // An address not in the registry is left alone.
        if (Copies().erase(copy) == 0)
            return;
    }
    delete[] copy;
}

tlib::TString CErrorTextCopies::Take(WPARAM wParam, LPARAM lParam) {
    const wchar_t* copy = reinterpret_cast<const wchar_t*>(wParam);
    size_t length;
    {
        std::lock_guard<std::mutex> guard(Lock());
        auto found = Copies().find(copy);
        if (found == Copies().end())
            return tlib::TString();
        length = found->second;
        Copies().erase(found);
    }
    std::unique_ptr<const wchar_t[]> owned(copy);
    // By now the copy is unregistered and will be freed on this path too. A length that disagrees
    // with the recorded one gives an empty text.
    if (lParam < 0 || static_cast<size_t>(lParam) != length)
        return tlib::TString();
    return tlib::TString(static_cast<uint32_t>(length), copy);
}
