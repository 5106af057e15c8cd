// The four load options of the open dialog's Format Options and the list
// indices that show them. The form's setters and getters are these
// functions; an option the form cannot show leaves its list alone
// (std::nullopt), an index the form cannot read back throws.
//
// Options (bytes handed to the loader):
//   charset             0 auto-detect, 1 ANSI
//   newline             0 auto-detect, 1 old algorithm, 2 Unix, 3 Windows, 4 Mac
//   trailing newline    0 auto-detect, 1 no
//   invalid characters  0 ask, 1 remove, 2 replace with "?"
#pragma once

#include <cstdint>
#include <optional>

// The lists' indices for an option (the form's setters).
int CharsetIndexOf(uint8_t method);                          // throws for 2..255
int NewlineIndexOf(uint8_t method);                          // throws for 5..255
std::optional<int> TrailingNewlineIndexOf(uint8_t method);   // nothing for 2..255
std::optional<int> InvalidCharactersIndexOf(uint8_t method); // nothing for 0 and 3..255

// The options for the lists' indices (the form's getters and change handlers).
std::optional<uint8_t> CharsetMethodAt(int index); // the change handler
std::optional<uint8_t> NewlineMethodAt(int index); // the change handler
uint8_t TrailingNewlineMethodAt(int index);        // throws outside 0..1
uint8_t InvalidCharactersMethodAt(int index);      // throws outside 0..1

// The four options of one open command.
struct SLoadOptions {
    uint8_t charset = 0;
    uint8_t newline = 0;
    uint8_t trailingNewline = 0;
    uint8_t invalidCharacters = 0;
    bool operator==(const SLoadOptions& o) const {
        return charset == o.charset && newline == o.newline &&
               trailingNewline == o.trailingNewline && invalidCharacters == o.invalidCharacters;
    }
};

// The Format Options form without its window: the four lists' indices and
// the two options the change handlers keep. The form is made once per open
// dialog and reused, so its lists remember the last choices.
class COpenOptionsChoices {
public:
    int charsetIndex = 0, newlineIndex = 0, trailingIndex = 0, invalidIndex = 0;
    uint8_t charsetMethod = 0, newlineMethod = 0;

    // Puts the options into the lists before the form is shown.
    void Set(const SLoadOptions& options);
    // The user picked an item.
    void ChooseCharset(int index);
    void ChooseNewline(int index);
    void ChooseTrailingNewline(int index);
    void ChooseInvalidCharacters(int index) { invalidIndex = index; }
    // The options the form gives on OK.
    SLoadOptions Get() const;
};
