// CText as a Flow::ISource: the current text in at most three blocks, the
// stored text before the edited line, the line buffer, and the stored text
// from the edited line's newline on, so that reading never writes back.
//
// States: 0 rewound, 1 before-part given, 2 line given, 3 after-part given,
// 4 at end; states are skipped where a block would be empty. Only ResetRead
// returns to 0.
#include "CText.h"

#include "CTextCommon.h"

namespace Inkwell {

using namespace TextCommon;

namespace {

bool Block(const wchar_t* p, int units, const void** data, uint32_t* bytes) {
    *data = p;
    *bytes = static_cast<uint32_t>(units) * 2u;
    return false;
}

} // namespace

bool CText::HasData() {
    return readState != 4;
}

void CText::ResetRead() {
    readState = 0;
}

bool CText::ReadDataSize(uint32_t, const void**) {
    Fail("CText::ReadDataSize() - Method not implemented");
}

bool CText::ReadData(const void** data, uint32_t* bytes) {
    const wchar_t* buf = buffer.get();
    int line = editedLine;
    switch (readState) {
    case 0:
        if (GetTextSize() == 0) {
            readState = 4;
            return true;
        }
        if (line < 0) {
            readState = 3;
            return Block(buf, size, data, bytes);
        }
        if (line > 0) {
            readState = GetLineBufferSize() != 0 ? 1 : 2;
            return Block(buf, lineStarts[line], data, bytes);
        }
        if (GetLineBufferSize() != 0) {
            readState = 2;
            return Block(LineUnits(), GetLineBufferSize(), data, bytes);
        }
        readState = 3;
        return Block(buf + lineStarts[1] - 1, size - (lineStarts[1] - 1), data, bytes);
    case 1:
        // An edit between two reads may have released the line: the blocks
        // would no longer fit together.
        if (line < 0)
            break;
        if (GetLineBufferSize() != 0) {
            readState = 2;
            return Block(LineUnits(), GetLineBufferSize(), data, bytes);
        }
        [[fallthrough]]; // the line became empty
    case 2: {
        if (line < 0)
            break;
        readState = 3;
        int from = lineStarts[line + 1] - 1;
        return Block(buf + from, size - from, data, bytes);
    }
    case 3:
        readState = 4;
        return true;
    default:
        break;
    }
    Fail("Invalid state");
}

} // namespace Inkwell
