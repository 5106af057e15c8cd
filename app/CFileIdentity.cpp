#include "app/CFileIdentity.h"

#include "app/AppStrings.h"
#include "app/logic/PathText.h"
#include "base/IFileApi.h"
#include "base/WinApi.h"
#include "base/WinHandle.h"

#include <algorithm>
#include <vector>

namespace {
std::wstring Upper(std::wstring text) {
    if (!text.empty())
        CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// The folder where the file system holding finalPath is mounted (under Wine
// each Unix file system has its own); empty when the system cannot tell.
std::wstring VolumePathOf(const std::wstring& finalPath) {
    if (finalPath.empty())
        return std::wstring();
    const std::wstring plain = qb::ToWide(PlainPathForm(qb::ToTString(finalPath)));
    std::vector<wchar_t> buffer(plain.size() + 2);
    if (!GetVolumePathNameW(plain.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())))
        return std::wstring();
    return Upper(buffer.data());
}

uint64_t Join(DWORD high, DWORD low) {
    return (static_cast<uint64_t>(high) << 32) | low;
}

uint64_t TimeOf(const FILETIME& time) {
    return Join(time.dwHighDateTime, time.dwLowDateTime);
}

// Two spellings of a path, equal without regard to case, that name one
// place on a folder that tells letter case apart: every unit as spelled,
// apart from a drive letter.
bool SpelledAlike(const tlib::TString& path, const tlib::TString& other) {
    if (path.length != other.length)
        return false;
    const wchar_t* a = path.GetData();
    const wchar_t* b = other.GetData();
    const uint32_t from = path.length >= 2 && a[1] == L':' ? 1 : 0;
    return std::equal(a + from, a + path.length, b + from);
}
} // namespace

CFileIdentity CFileIdentity::Of(const tlib::TString& path) {
    // Opening a pipe by its name would take one of its instances.
    if (path.IsEmpty() || IsDeviceNamespacePath(path))
        return CFileIdentity();
    const std::wstring name = qb::ToWide(path);
    // The name's own file is gone: what answers is another file.
    if (!Codex::IFileApi::Current().LookAlikeOf(name.c_str()).empty())
        return CFileIdentity();
    // Reading attributes needs no share access: a file another program
    // holds open, even for itself alone, is examined all the same.
    tlib::TWinHandle file(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid() || GetFileType(file.Get()) != FILE_TYPE_DISK)
        return CFileIdentity();
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.Get(), &information))
        return CFileIdentity();
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return CFileIdentity();
    CFileIdentity identity;
    identity.valid = true;
    identity.volumeSerial = information.dwVolumeSerialNumber;
    identity.fileIndex = Join(information.nFileIndexHigh, information.nFileIndexLow);
    identity.links = information.nNumberOfLinks;
    const std::wstring finalPath = Codex::FinalPathOf(file.Get());
    identity.finalPath = Upper(finalPath);
    identity.volumePath = VolumePathOf(finalPath);
    identity.size = Join(information.nFileSizeHigh, information.nFileSizeLow);
    identity.creationTime = TimeOf(information.ftCreationTime);
    identity.lastWriteTime = TimeOf(information.ftLastWriteTime);
    return identity;
}

bool CFileIdentity::SameFile(const CFileIdentity& other) const {
    if (!valid || !other.valid || volumeSerial != other.volumeSerial ||
        fileIndex != other.fileIndex)
        return false;
    const bool severalNames = links > 1 || other.links > 1;
    if ((volumeSerial == 0 || severalNames) &&
        (size != other.size || creationTime != other.creationTime ||
         lastWriteTime != other.lastWriteTime || volumePath != other.volumePath))
        return false;
    if (severalNames || finalPath.empty() || other.finalPath.empty())
        return true;
    return finalPath == other.finalPath;
}

bool CFileIdentity::SameFileAt(const tlib::TString& path, const CFileIdentity& file,
                               const tlib::TString& otherPath, const CFileIdentity& other) {
    if (path == otherPath)
        return true;
    const bool lookAlike = UpperCasePath(path) == UpperCasePath(otherPath);
    if (!file.IsValid() || !other.IsValid())
        return lookAlike && (SpelledAlike(path, otherPath) ||
                             !Codex::IFileApi::Current().TellsCaseApart(path.GetData()));
    return file.SameFile(other) || (lookAlike && file.SameFile(Of(otherPath)));
}

tlib::TString CFileIdentity::RenamedSpelling(const tlib::TString& path, const CFileIdentity& own,
                                             bool onlyAnswer) {
    if (!own.IsValid() || path.IsEmpty() || IsDeviceNamespacePath(path))
        return tlib::TString();
    // Nothing to list where the path is spelled as on disk (the usual case).
    const std::vector<std::wstring> answers =
        Codex::IFileApi::Current().LookAlikesOf(qb::ToWide(path).c_str());
    if (onlyAnswer && answers.size() != 1)
        return tlib::TString();
    for (const std::wstring& spelling : answers) {
        const tlib::TString answer = qb::ToTString(spelling);
        if (Of(answer).SameFile(own))
            return answer;
    }
    return tlib::TString();
}
