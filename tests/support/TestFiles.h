// Whole files for tests: read, write, look for and remove them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The whole content of a file, or "<cannot open>". Others may hold the file
// open for reading, writing or deleting meanwhile.
std::string ReadBytes(const std::wstring& path);
// Creates or truncates path and writes bytes; false on any failure.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// Whether a file or folder of that name exists.
bool FileExists(const std::wstring& path);
// Removes a folder with everything in it, read-only files included; the
// path may end with a backslash. What cannot be removed stays.
void RemoveTree(const std::wstring& path);
// Under Wine, starts a program of the Unix system ("mv", from /bin) on the
// Unix names of paths: what another program does to the files, which Wine's
// own rules (sharing) do not stop. Wine can neither wait for it nor tell its
// exit code, so callers wait for its effect. False where it cannot be
// started (not Wine, no such program); callers skip then.
// Options are handed on as they are, before the paths.
bool RunUnixProgram(const std::wstring& program, const std::vector<std::wstring>& paths,
                    const std::wstring& options = std::wstring());
// RunUnixProgram, then waits up to ten seconds for its effect: false when
// the program could not be started or done never held.
bool RunUnixProgramUntil(const std::wstring& program, const std::vector<std::wstring>& paths,
                         const std::function<bool()>& done,
                         const std::wstring& options = std::wstring());
// Another program writes a file named exactly name (a plain file name) with
// bytes into folder, also beside a file whose name differs from it only in
// letter case, which Wine would open for the name instead (a Unix cp copies
// it into place). False where that cannot be done: not Wine, or a folder
// that does not tell letter case apart.
bool WriteFromOutside(const std::wstring& folder, const std::wstring& name,
                      const std::string& bytes);
// Another program renames from over to, also while to is held open.
bool RenameFromOutside(const std::wstring& from, const std::wstring& to);
// Makes a Unix FIFO (named pipe) at path, which Windows cannot make, and
// removes one, which Wine cannot delete.
bool MakeFifo(const std::wstring& path);
bool RemoveFifo(const std::wstring& path);

} // namespace testsupport
