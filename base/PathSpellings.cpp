#include "base/PathSpellings.h"

#include "base/WinApi.h"

namespace Codex {

namespace {

const size_t kNoRoot = std::wstring::npos;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, wcslen(prefix), prefix) == 0;
}

bool IsLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// A path taken apart: the root as given (with its closing separator) and
// the parts after it, each as the system compares it.
struct SSplitPath {
    std::wstring root;
    std::vector<std::wstring> parts;
    bool known = false;
};

// The length of the root of a share path whose server name starts at from:
// up to and with the separator after the share name; kNoRoot without one.
size_t ShareRootEnd(const std::wstring& path, size_t from, const wchar_t* separators) {
    const size_t server = path.find_first_of(separators, from);
    if (server == std::wstring::npos || server == from)
        return kNoRoot;
    const size_t share = path.find_first_of(separators, server + 1);
    if (share == std::wstring::npos || share == server + 1)
        return kNoRoot;
    return share + 1;
}

SSplitPath Split(const wchar_t* given) {
    SSplitPath split;
    if (!given)
        return split;
    const std::wstring path = given;
    // In the "\\?\" form a name is taken as it stands: "/" is a character
    // and trailing dots and spaces belong to the name.
    const bool literal = StartsWith(path, L"\\\\?\\");
    const wchar_t* separators = literal ? L"\\" : L"\\/";
    size_t root = kNoRoot;
    if (literal) {
        if (StartsWith(path, L"\\\\?\\UNC\\"))
            root = ShareRootEnd(path, 8, separators);
        else if (path.size() >= 7 && IsLetter(path[4]) && path[5] == L':' && path[6] == L'\\')
            root = 7;
    } else if (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
               (path[1] == L'\\' || path[1] == L'/')) {
        // "\\.\" names a device; "\\server\share\" a share.
        if (path.size() < 3 || path[2] != L'.')
            root = ShareRootEnd(path, 2, separators);
    } else if (path.size() >= 3 && IsLetter(path[0]) && path[1] == L':' &&
               (path[2] == L'\\' || path[2] == L'/')) {
        root = 3;
    }
    if (root == kNoRoot)
        return split;
    split.root = path.substr(0, root);
    size_t at = root;
    while (at <= path.size()) {
        size_t end = path.find_first_of(separators, at);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty())
            continue;
        if (!literal) {
            while (!part.empty() && (part.back() == L'.' || part.back() == L' '))
                part.pop_back();
        }
        // Relative parts and patterns are no names to look up.
        if (part.empty() || part == L"." || part == L".." ||
            part.find_first_of(L"*?<>\"") != std::wstring::npos)
            return split;
        split.parts.push_back(part);
    }
    split.known = !split.parts.empty();
    return split;
}

bool SameIgnoringCase(const wchar_t* a, const std::wstring& b) {
    return CompareStringOrdinal(a, -1, b.c_str(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether a failed search only says that nothing is there.
bool FoundNothing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_NO_MORE_FILES || error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME;
}

class CFind {
public:
    CFind(const std::wstring& pattern, WIN32_FIND_DATAW& data)
        : handle(FindFirstFileW(pattern.c_str(), &data)),
          error(handle == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
    CFind(const CFind&) = delete;
    CFind& operator=(const CFind&) = delete;
    ~CFind() {
        if (handle != INVALID_HANDLE_VALUE)
            FindClose(handle);
    }
    bool Found() const { return handle != INVALID_HANDLE_VALUE; }
    bool Next(WIN32_FIND_DATAW& data) { return FindNextFileW(handle, &data) != FALSE; }
    DWORD Error() const { return error; }

private:
    HANDLE handle;
    DWORD error;
};

// Whether the system opens something at path, however it finds it.
bool SystemFinds(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct SCandidate {
    std::wstring path; // with a closing separator
    bool exact;
};

// The path as the system walks it: part by part, each found by a search for
// the name without wildcards, which finds the exact spelling where there is
// one and otherwise what answers to it, spelled as on disk.
struct SSystemWalk {
    bool known = false;
    bool exact = false;
    // What the system opens, every part as on disk; empty when nothing.
    std::wstring opened;
};

SSystemWalk WalkAsTheSystem(const wchar_t* path, bool stopWhenNotExact) {
    SSystemWalk walk;
    const SSplitPath split = Split(path);
    if (!split.known)
        return walk;
    walk.exact = true;
    std::wstring prefix = split.root;
    for (const std::wstring& part : split.parts) {
        WIN32_FIND_DATAW data;
        CFind find(prefix + part, data);
        if (!find.Found()) {
            walk.known = FoundNothing(find.Error());
            walk.exact = false;
            return walk;
        }
        if (part != data.cFileName) {
            // A short name, or anything else the search matched some other
            // way than by letter case, is not for this walk to judge.
            if (!SameIgnoringCase(data.cFileName, part))
                return walk;
            walk.exact = false;
            if (stopWhenNotExact) {
                walk.known = true;
                return walk;
            }
        }
        prefix += data.cFileName;
        prefix += L"\\";
    }
    walk.known = true;
    prefix.pop_back();
    walk.opened = prefix;
    return walk;
}

} // namespace

bool ExactSpellingOnDisk(const wchar_t* path, bool* known) {
    const SSystemWalk walk = WalkAsTheSystem(path, true);
    if (known)
        *known = walk.known;
    return !walk.known || walk.exact;
}

std::wstring SpellingOnDisk(const wchar_t* path) {
    return WalkAsTheSystem(path, false).opened;
}

SPathSpellings SpellingsOf(const wchar_t* path) {
    SPathSpellings result;
    const SSplitPath split = Split(path);
    // Where the system's own walk cannot be judged, neither can the listing.
    if (!split.known || !WalkAsTheSystem(path, false).known)
        return result;
    std::vector<SCandidate> candidates = {{split.root, true}};
    std::wstring given = split.root;
    for (const std::wstring& part : split.parts) {
        given += part;
        std::vector<SCandidate> next;
        for (const SCandidate& candidate : candidates) {
            WIN32_FIND_DATAW data;
            CFind find(candidate.path + part + L"*", data);
            if (!find.Found()) {
                if (!FoundNothing(find.Error()))
                    return result;
                continue;
            }
            // The exact spelling comes first: the system takes it where it
            // is there.
            const size_t first = next.size();
            do {
                if (!SameIgnoringCase(data.cFileName, part) || next.size() > kMostOthers)
                    continue;
                const bool exact = candidate.exact && part == data.cFileName;
                SCandidate found = {candidate.path + data.cFileName + L"\\", exact};
                if (exact)
                    next.insert(next.begin() + static_cast<ptrdiff_t>(first), found);
                else
                    next.push_back(found);
            } while (find.Next(data));
        }
        if (next.empty()) {
            // Nothing listed answers; should the system find something all
            // the same (a short name), the walk cannot tell.
            result.known = !SystemFinds(given);
            return result;
        }
        candidates.swap(next);
        given += L"\\";
    }
    result.known = true;
    for (SCandidate& candidate : candidates) {
        candidate.path.pop_back();
        if (candidate.exact)
            result.exact = true;
        else if (result.others.size() < kMostOthers)
            result.others.push_back(candidate.path);
    }
    return result;
}

} // namespace Codex
