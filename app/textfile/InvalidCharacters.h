// The invalid-character filter of loading: units that the editor does not
// accept are found through the platform's character classification and
// removed or replaced with "?", or the user is asked which.
//
// A unit is invalid when the classification marks it as not defined, or as
// a control character other than TAB and LF. Classification runs in slices
// of kSlice units (one call per unit would be slow). Remove works in one
// pass with a write index and takes a surrogate pair whole: when either half
// is invalid, both go, so the text never keeps half a pair. Replace turns
// every invalid unit outside the surrogate range into "?" and keeps
// surrogate units.
#pragma once

#include <cstdint>

// CT_CTYPE1 flags for units; the system's (GetStringTypeExW) or a test's.
class ICharClassifier {
public:
    static const uint16_t kControl = 0x20;  // C1_CNTRL
    static const uint16_t kDefined = 0x200; // C1_DEFINED

    virtual ~ICharClassifier() = default;
    // Writes the flags of count units (count <= kSlice) to types.
    virtual void Classify(const wchar_t* units, int count, uint16_t* types) = 0;
    // True when the classifier gives U+0020 to U+007E as defined characters
    // that are no control characters, as every system does: a slice of
    // only those, TAB and LF then holds nothing invalid and is not
    // classified.
    virtual bool PlainAsciiIsValid() const { return false; }
};

// GetStringTypeExW for the user's default locale; a failure throws
// fw::Exception "GetStringTypeExW() failed".
class CSystemCharClassifier : public ICharClassifier {
public:
    void Classify(const wchar_t* units, int count, uint16_t* types) override;
    bool PlainAsciiIsValid() const override { return true; }
};

// How the user wants invalid characters treated: 0 cancelled, 1 remove,
// 2 replace. The document window shows its dialog; tests answer directly.
class IInvalidCharactersQuestion {
public:
    virtual ~IInvalidCharactersQuestion() = default;
    virtual int Ask() = 0;
};

namespace InvalidCharacters {

const int kSlice = 32768;

// True when text[0, count) holds an invalid unit.
bool Contains(const wchar_t* text, uint32_t count, ICharClassifier& classifier);

// Removes (method 1) or replaces (method 2) the invalid units in place;
// returns whether anything changed.
bool Apply(wchar_t* text, uint32_t& count, int method, ICharClassifier& classifier);

// The loading step: when the text holds invalid units, the choice is
// `method` when it is 1 or 2; otherwise, when mayAsk, the question's answer,
// which is stored back into `method`; otherwise remove. Returns false when
// the user cancelled (the text is then unchanged); `changed` tells whether
// the text changed.
bool Filter(bool mayAsk, wchar_t* text, uint32_t& count, uint8_t& method, bool& changed,
            ICharClassifier& classifier, IInvalidCharactersQuestion* question);

} // namespace InvalidCharacters
