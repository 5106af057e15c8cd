// The fence between CText and readers on other threads (the search workers).
//
// Such readers scan the stored text (the buffer that CText::GetBuffer
// returns) without a lock. CText calls BeforeStoredTextChange on the
// user-interface thread before it writes into, moves or frees that buffer:
// every edit that writes the stored text, a write-back of the edited line
// (only when the line differs from its stored copy), a growth of the buffer,
// and the destructor. The fence stops and joins every reader before it
// returns; afterwards a reader must take the buffer pointer and the size
// afresh.
//
// Edits that only touch the one-line edit buffer do not call it: they leave
// the stored text as it was. CText calls nothing when no fence is set, so the
// fence costs one pointer test per edit; an installed fence should return at
// once while no reader runs.
#pragma once

namespace Inkwell {

class ITextFence {
public:
    virtual void BeforeStoredTextChange() = 0;

protected:
    ~ITextFence() = default;
};

} // namespace Inkwell
