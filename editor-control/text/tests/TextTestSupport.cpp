/*
 * Reads a CText's data from the start, block by block, into one string, while gtest checks that
 * each block is non-empty with an even byte count, that there are at most three blocks, and that a
 * true ReadData result ends the data.
 */
#include "TextTestSupport.h"

namespace Inkwell {
namespace Test {

std::wstring ReadAll(CText& text, int* blocks) {
    std::wstring out;
    int n = 0;
    text.ResetRead();
    const void* data = nullptr;
    uint32_t bytes = 0;
    while (text.HasData()) {
        if (text.ReadData(&data, &bytes)) {
            EXPECT_FALSE(text.HasData());
            break;
        }
        ++n;
        EXPECT_GT(bytes, 0u) << "empty block";
        EXPECT_EQ(bytes % 2, 0u);
        out.append(static_cast<const wchar_t*>(data), bytes / 2);
        // The fourth block is still appended before the failure is reported.
        if (n > 3) {
            ADD_FAILURE() << "more than three blocks";
            break;
        }
    }
    if (blocks)
        *blocks = n;
    return out;
}

} // namespace Test
} // namespace Inkwell
