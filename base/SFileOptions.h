// Codex::SFileOptions: how CFileSystem opens a file: sharing, attributes and
// flags, eight one-byte booleans in this order.
#pragma once

namespace Codex {

struct SFileOptions {
    bool shareRead;
    bool shareWrite;
    bool shareDelete;
    bool attributeNormal;
    bool attributeArchive;
    bool attributeTemporary;
    bool deleteOnClose;
    bool sequentialScan;
};

} // namespace Codex
