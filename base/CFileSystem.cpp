/*
 * Maps SFileOptions onto CreateFileW's share mode and flag bits, opens files with them, and wraps
 * a handle opened for writing in a CFileSink.
 */
#include "base/CFileSystem.h"

#include "base/CFileSink.h"
#include "base/TException.h"

namespace Codex {

SFileOptions CFileSystem::GetDefaultOptions(bool noAttribute) {
    // The options are value-initialised, so every option not set below is false.
    SFileOptions options = {};
    options.attributeNormal = !noAttribute;
    return options;
}

uint32_t CFileSystem::ShareMode(const SFileOptions& options) {
    uint32_t share = 0;
    if (options.shareRead)
        share |= FILE_SHARE_READ;
    if (options.shareWrite)
        share |= FILE_SHARE_WRITE;
    if (options.shareDelete)
        share |= FILE_SHARE_DELETE;
    return share;
}

uint32_t CFileSystem::FlagsAndAttributes(const SFileOptions& options) {
    uint32_t flags = 0;
    if (options.attributeNormal)
        flags |= FILE_ATTRIBUTE_NORMAL;
    if (options.attributeArchive)
        flags |= FILE_ATTRIBUTE_ARCHIVE;
    if (options.attributeTemporary)
        flags |= FILE_ATTRIBUTE_TEMPORARY;
    if (options.deleteOnClose)
        flags |= FILE_FLAG_DELETE_ON_CLOSE;
    if (options.sequentialScan)
        flags |= FILE_FLAG_SEQUENTIAL_SCAN;
    return flags;
}

HANDLE CFileSystem::GetFileHandle(tlib::TString path, uint32_t access, uint32_t creation,
                                  const SFileOptions& options) {
    // Contradicting options are rejected before CreateFileW is called, so nothing is created or
    // truncated for them.
    if (options.attributeNormal && (options.attributeArchive || options.attributeTemporary))
        throw tlib::TException(L"CFileSystem::GetFileHandle() - Invalid options");
    // The call passes no security attributes and no template file; the share and flag bits come
    // only from the options.
    HANDLE handle = CreateFileW(path.GetData(), access, ShareMode(options), nullptr, creation,
                                FlagsAndAttributes(options), nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw tlib::TException(L"CFileSystem::GetFileHandle() - CreateFile() failed");
    return handle;
}

IFileSink* CFileSystem::CreateFileSink(tlib::TString path, const SFileOptions& options) {
    HANDLE handle = GetFileHandle(path, GENERIC_WRITE, CREATE_ALWAYS, options);
    // If constructing the sink throws, the handle would be left without an owner, so it is closed
    // here before rethrowing.
    try {
        return new CFileSink(handle);
    } catch (...) {
        CloseHandle(handle);
        throw;
    }
}

} // namespace Codex
