/*
 * Rewrites leading TABs at save time in a loop over the reader's code points. Whitespace is held
 * in pending until a character that is not whitespace shows it is not trailing.
 */
#include "plugins/compatibility/CIndentSaveHandler.h"

// With nothing pending, c goes out alone; otherwise c is appended so the whitespace and c leave in
// a single write.
bool CIndentSaveHandler::WriteText(Flow::CWriter* writer, uint32_t c) {
    if (pending.IsEmpty())
        return writer->WriteChar(static_cast<int32_t>(c));
    pending.AppendChar(static_cast<int32_t>(c));
    bool full = writer->WriteString(pending.ToString());
    pending.Clear();
    return full;
}

void CIndentSaveHandler::Process(Flow::CTextReader* reader, Flow::CWriter* writer) {
    while (reader->HasData()) {
        uint32_t c = reader->NextChar();
        bool full = false;
        if (c == '\n') {
            pending.Clear();
            full = writer->WriteChar('\n');
            state = 0;
        } else if (state == 0 && c == '\t') {
            pending.AppendChars(' ', size);
        } else if (state == 0 && c == ' ') {
            pending.AppendChar(' ');
            state = 1;
        } else if (c == ' ' || c == '\t') {
            pending.AppendChar(static_cast<int32_t>(c));
        } else {
            full = WriteText(writer, c);
            state = 1;
        }
        if (full)
            return;
    }
}
