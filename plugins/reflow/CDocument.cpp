/*
 * Wraps each document line at 90 columns with Reflow::WrapLine and writes the pieces back in
 * batches of at least 512, each batch replacing the lines it came from, all within one modify
 * block.
 */
#include "plugins/reflow/CDocument.h"

#include "plugins/reflow/CTextWrapper.h"

#include <vector>

namespace {
const int32_t Width = 90;
const size_t BatchPieces = 512;
} // namespace

void CDocument::MenuCommand() {
    editor->BeginModify();
    std::vector<tlib::TString> pieces;
    int32_t first = 0;    // first document line of the pending batch
    int32_t consumed = 0; // document lines in the batch
    for (int32_t i = 0; i < document->GetNumLines(); i++) {
        std::vector<tlib::TString> lineParts = Reflow::WrapLine(document->GetLine(i), Width);
        pieces.insert(pieces.end(), lineParts.begin(), lineParts.end());
        consumed++;
        if (pieces.size() >= BatchPieces) {
            int32_t n = static_cast<int32_t>(pieces.size());
            document->ReplaceLines(first, consumed, pieces.data(), n);
            // The batch's lines are now n lines starting at first, so the last one written is
            // first + n - 1. For example, 171 lines of 200 characters give 513 pieces, and i moves
            // from 170 to 512.
            i += n - consumed; // i is now the last line written
            pieces.clear();
            consumed = 0;
            first = i + 1;
        }
    }
    if (!pieces.empty())
        document->ReplaceLines(first, consumed, pieces.data(), static_cast<int32_t>(pieces.size()));
    editor->EndModify();
}
