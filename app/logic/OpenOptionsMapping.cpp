/*
 * Maps the open dialog's load options to list indices and back: the *IndexOf setters turn option
 * bytes into indices, and the *MethodAt functions turn picked indices into bytes.
 * COpenOptionsChoices keeps the four indices plus the charset and newline bytes that its change
 * handlers update. Get returns those two bytes as last updated and derives the other two from
 * their indices.
 */
#include "OpenOptionsMapping.h"

#include "framework/Exception.h"

int CharsetIndexOf(uint8_t method) {
    if (method > 1)
        throw fw::Exception("TOpenOptionsForm::SetCharsetLoadMethod() - Invalid character set");
    return method;
}

int NewlineIndexOf(uint8_t method) {
    if (method > 4)
        throw fw::Exception(
            "TOpenOptionsForm::SetNewlineLoadMethod() - Invalid newline load method");
    return method;
}

std::optional<int> TrailingNewlineIndexOf(uint8_t method) {
    if (method > 1)
        return std::nullopt;
    return method;
}

// The index is the method minus one: remove (1) is item 0 and replace (2) is item 1.
std::optional<int> InvalidCharactersIndexOf(uint8_t method) {
    // "Ask" has no item: the list keeps what it shows.
    if (method == 1 || method == 2)
        return method - 1;
    return std::nullopt;
}

std::optional<uint8_t> CharsetMethodAt(int index) {
    if (index == 0 || index == 1)
        return uint8_t(index);
    return std::nullopt;
}

std::optional<uint8_t> NewlineMethodAt(int index) {
    if (index >= 0 && index <= 4)
        return uint8_t(index);
    return std::nullopt;
}

uint8_t TrailingNewlineMethodAt(int index) {
    if (index == 0 || index == 1)
        return uint8_t(index);
    throw fw::Exception("TOpenOptionsForm::GetTrailingNewlineMethod() - Invalid item index");
}

uint8_t InvalidCharactersMethodAt(int index) {
    // The inverse of InvalidCharactersIndexOf: item 1 gives method 2.
    if (index == 0 || index == 1)
        return uint8_t(index + 1);
    throw fw::Exception("TOpenOptionsForm::GetInvalidCharactersMethod() - Invalid item index");
}

// Charset and newline throw on a byte they cannot show; for the other two the list keeps its
// previous index, so invalid characters 0 (ask) leaves invalidIndex as it was.
void COpenOptionsChoices::Set(const SLoadOptions& options) {
    charsetIndex = CharsetIndexOf(options.charset);
    charsetMethod = options.charset;
    newlineIndex = NewlineIndexOf(options.newline);
    newlineMethod = options.newline;
    if (std::optional<int> index = TrailingNewlineIndexOf(options.trailingNewline))
        trailingIndex = *index;
    if (std::optional<int> index = InvalidCharactersIndexOf(options.invalidCharacters))
        invalidIndex = *index;
}

void COpenOptionsChoices::ChooseCharset(int index) {
    // The index is stored even when out of range, but the byte changes only for a valid one, so
    // Get keeps the last valid charset.
    charsetIndex = index;
    if (std::optional<uint8_t> method = CharsetMethodAt(index))
        charsetMethod = *method;
}

void COpenOptionsChoices::ChooseNewline(int index) {
    newlineIndex = index;
    if (std::optional<uint8_t> method = NewlineMethodAt(newlineIndex))
        newlineMethod = *method;
}

void COpenOptionsChoices::ChooseTrailingNewline(int index) {
    // The newline list's handler serves this list too: it reads the newline
    // list again, and the trailing choice is read only on OK.
    trailingIndex = index;
    if (std::optional<uint8_t> method = NewlineMethodAt(newlineIndex))
        newlineMethod = *method;
}

SLoadOptions COpenOptionsChoices::Get() const {
    SLoadOptions options;
    options.charset = charsetMethod;
    options.newline = newlineMethod;
    // Throws when the trailing or invalid index lies outside 0..1; for example, invalidIndex 1
    // yields byte 2 (replace).
    options.trailingNewline = TrailingNewlineMethodAt(trailingIndex);
    options.invalidCharacters = InvalidCharactersMethodAt(invalidIndex);
    return options;
}
