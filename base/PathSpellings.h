// Codex path spellings: whether a path is on disk exactly as it is spelled,
// and which other spellings answer to it, part by part.
//
// Windows matches every part of a path (each folder and the file name)
// without regard to letter case. Under Wine, on a Unix file system, two
// names that differ only in letter case are two files, yet Wine still opens
// a path whose exact spelling is gone: for each part whose exact spelling is
// missing it takes a name that differs from it only in letter case. So
// "L\P\doc.txt" opens "L\p\doc.txt" once the folder P has gone, and the
// question "is this path's own file there" must be asked of every part, not
// only of the file name.
//
// The root ("X:\", "\\server\share\", "\\?\X:\", "\\?\UNC\server\share\")
// is never compared: drive letters and shares match in any case. Outside the
// "\\?\" form the system drops a part's trailing dots and spaces, so they
// are dropped before comparing too.
//
// What the walk cannot decide it says so (known = false): a relative path, a
// device path, wildcards, a folder that cannot be listed, or a part that the
// system opens but no listing shows (an 8.3 short name). Callers then go by
// what the system opens, which is what Windows does.
#pragma once

#include <string>
#include <vector>

namespace Codex {

struct SPathSpellings {
    // False when the walk could not decide; exact and others then say nothing.
    bool known = false;
    // Every part of the path is on disk spelled exactly as given.
    bool exact = false;
    // Every other existing path that answers to the given one: each part
    // equal to the given part without regard to letter case and spelled as
    // the folder holds it, the root as given. Where the exact spelling is
    // missing the first is the one the system opens. At most kMostOthers.
    std::vector<std::wstring> others;
};

// Enough to name them all in a message; more are not looked for.
constexpr size_t kMostOthers = 16;

// Whether every part of path is on disk spelled exactly as given: one lookup
// per part, no listing. *known (when not null) is false when that cannot be
// told; the result is then true (the system's answer stands).
bool ExactSpellingOnDisk(const wchar_t* path, bool* known = nullptr);

// What the system opens for path, every part spelled as the folder holds it
// (the root as given): the exact spelling of a part where it is there,
// otherwise the one that answers to it. Empty when nothing answers or the
// walk cannot tell.
std::wstring SpellingOnDisk(const wchar_t* path);

// Every spelling on disk that answers to path. Lists, part by part, the
// names of each folder that begin like the part, so it costs more than
// ExactSpellingOnDisk: ask that first where the answer is usually "exact".
SPathSpellings SpellingsOf(const wchar_t* path);

} // namespace Codex
