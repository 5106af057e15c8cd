/*
 * Finds and treats the units the editor refuses. Filter first runs Contains, which classifies the
 * text slice by slice and stops classifying at the first invalid unit. Only then does it settle
 * the method and call Apply, which classifies each slice again while it removes or replaces units
 * in place. ForEachSlice gives both scans one flag buffer.
 */
#include "app/textfile/InvalidCharacters.h"

#include "app/textfile/LoadScan.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <memory>

// An empty run makes no system call; the flags go straight into types, whose uint16_t units are
// read as WORD.
void CSystemCharClassifier::Classify(const wchar_t* units, int count, uint16_t* types) {
    if (count > 0 && !GetStringTypeExW(LOCALE_USER_DEFAULT, CT_CTYPE1, units, count,
                                       reinterpret_cast<WORD*>(types)))
        throw fw::Exception("GetStringTypeExW() failed");
}

namespace InvalidCharacters {

namespace {

bool IsInvalid(wchar_t unit, uint16_t type) {
    // Undefined wins over everything: an undefined TAB is still invalid, while a defined control
    // unit passes only as TAB or LF.
    if (!(type & ICharClassifier::kDefined))
        return true;
    return (type & ICharClassifier::kControl) && unit != L'\t' && unit != L'\n';
}

bool IsHigh(wchar_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(wchar_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Calls fn(start, n, types) for each slice of the text.
template <typename Fn> void ForEachSlice(uint32_t count, Fn fn) {
    // The buffer holds the largest slice plus one flag: for count 70000 the slices are 32768,
    // 32768 and 4464 units, and 32769 flags are allocated.
    std::unique_ptr<uint16_t[]> types(new uint16_t[count < kSlice ? count + 1 : kSlice + 1]);
    for (uint32_t start = 0; start < count; start += kSlice) {
        int n = static_cast<int>(count - start < kSlice ? count - start : kSlice);
        fn(start, n, types.get());
    }
}

} // namespace

bool Contains(const wchar_t* text, uint32_t count, ICharClassifier& classifier) {
    bool found = false;
    bool skipPlain = classifier.PlainAsciiIsValid();
    ForEachSlice(count, [&](uint32_t start, int n, uint16_t* types) {
        // After the first invalid unit the remaining slices are skipped; a slice of only plain
        // ASCII, TAB and LF is not classified when the classifier vouches for those units.
        if (found || (skipPlain && LoadScan::AllPlainAscii(text + start, static_cast<uint32_t>(n))))
            return;
        classifier.Classify(text + start, n, types);
        for (int i = 0; i < n && !found; i++)
            found = IsInvalid(text[start + i], types[i]);
    });
    return found;
}

bool Apply(wchar_t* text, uint32_t& count, int method, ICharClassifier& classifier) {
    bool changed = false;
    uint32_t write = 0;
    // A high surrogate at the end of a slice waits for its partner: its
    // verdict and the partner's are decided together.
    bool heldHigh = false, heldHighInvalid = false;
    ForEachSlice(count, [&](uint32_t start, int n, uint16_t* types) {
        // The slice is classified before any unit of it is overwritten; the
        // write index never passes the read index.
        classifier.Classify(text + start, n, types);
        for (int i = 0; i < n; i++) {
            wchar_t u = text[start + i];
            bool invalid = IsInvalid(u, types[i]);
            // Replace never shortens the text, so write stays equal to the read index; surrogate
            // halves are kept even when invalid.
            if (method == 2) {
                if (invalid && !IsHigh(u) && !IsLow(u)) {
                    text[write++] = L'?';
                    changed = true;
                } else {
                    text[write++] = u;
                }
                continue;
            }
            if (heldHigh) {
                heldHigh = false;
                if (IsLow(u)) {
                    // Either half invalid drops both: A, a valid high unit and an invalid low unit
                    // leave only A, count 1.
                    if (heldHighInvalid || invalid) {
                        changed = true;
                    } else {
                        // The held high unit is read back from the text: nothing was written since
                        // it was held, so it is still in place, also when it ended the previous
                        // slice.
                        text[write++] = text[start + i - 1];
                        text[write++] = u;
                    }
                    continue;
                }
                // A lone high surrogate: judged alone.
                if (heldHighInvalid)
                    changed = true;
                else
                    text[write++] = text[start + i - 1];
            }
            // A unit after a lone high one falls through to here and is judged itself; a second
            // high unit is held in turn.
            if (IsHigh(u)) {
                heldHigh = true;
                heldHighInvalid = invalid;
                continue;
            }
            if (invalid)
                changed = true;
            else
                text[write++] = u;
        }
    });
    // A high unit ending the text has no partner and is judged alone.
    if (heldHigh) {
        if (heldHighInvalid)
            changed = true;
        else
            text[write++] = text[count - 1];
    }
    count = write;
    return changed;
}

bool Filter(bool mayAsk, wchar_t* text, uint32_t& count, uint8_t& method, bool& changed,
            ICharClassifier& classifier, IInvalidCharactersQuestion* question) {
    changed = false;
    // A text with no invalid unit is left alone, and no question is asked.
    if (!Contains(text, count, classifier))
        return true;
    int choice = method;
    if (choice != 1 && choice != 2) {
        if (mayAsk && question) {
            choice = question->Ask();
            // Cancel returns before Apply, so the text is untouched; only an asked answer is
            // stored back into method.
            if (choice != 1 && choice != 2)
                return false;
            method = static_cast<uint8_t>(choice);
        } else {
            choice = 1;
        }
    }
    changed = Apply(text, count, choice, classifier);
    return true;
}

} // namespace InvalidCharacters
