// Charback's decoding of code lines.
#include "plugins/charback/HexDecode.h"

#include "base/TException.h"
#include "tests/support/TStringText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Narrow;
using testsupport::T;
using testsupport::W;

TEST(CharbackDecode, CodeLinesGiveTheirText) {
    struct Case {
        std::wstring line;
        std::wstring inserted;
    } cases[] = {
        {L"0x48656C6C6F", L"Hello"},
        {L"0X4a", L"J"},
        {L"0x00", L" "},
        {L"0xe9", L"\u00e9"},
        {L"0x80", L"\u20ac"},
        {L"0x81", L"\u0081"}, // no character of its own in code page 1252
        {L"0xZZ", L"3"},      // unchecked: Z counts 0x5A - 0x57 = 3
        {L"0x", L""},
        {L"L0x", L""},
        {L"L0x0041", L"A"},
        {L"L0X41", L"A"},
        {L"L0x00410042", L"AB"},
        {L"L0xD83D", L"Invalid UTF-16 sequence."},
        {L"L0xDE00D83D", L"Invalid UTF-16 sequence."},
        {L"L0xDE00", L"Invalid UTF-16 sequence."},
        {L"L0xD83DDE00", L"\U0001F600"},
        {L"L0x12G4", L"Invalid data."},
        {L"L0x 41", L"Invalid data."},
        // A supplementary character among the digits is one character.
        {L"0x\U0001F6004", L"\u201d"},
        {L"L0x00\U0001F600", L"Invalid data."},
    };
    for (const Case& c : cases) {
        tlib::TString out;
        ASSERT_TRUE(Charback::DecodeCodeLine(T(c.line), out)) << Narrow(c.line);
        EXPECT_EQ(W(out), c.inserted) << Narrow(c.line);
    }
}

TEST(CharbackDecode, OtherLinesAreLeftAlone) {
    for (const wchar_t* line : {L"", L"0", L"x0", L"L0", L"L0y41", L"l0x41", L" 0x41", L"Hello"}) {
        tlib::TString out;
        EXPECT_FALSE(Charback::DecodeCodeLine(T(line), out)) << Narrow(line);
    }
}

// An odd character count is a pair cut short: the byte decoder alone fails
// like the iterator, while a code line reports it as invalid data (a failure
// would disable the plug-in over a slip in the user's text).
TEST(CharbackDecode, AnOddCharacterCountIsInvalidData) {
    for (const wchar_t* line :
         {L"0x4", L"0x414", L"0x48656C6C6", L"0x48 0x69", L"0X\U0001F60041"}) {
        try {
            Charback::DecodeHexBytes(T(line));
            ADD_FAILURE() << Narrow(line) << " decoded";
        } catch (const tlib::TException& e) {
            EXPECT_STREQ(e.GetMessage(), L"TString::GetChar() - Invalid iterator") << Narrow(line);
        }
        tlib::TString out;
        ASSERT_TRUE(Charback::DecodeCodeLine(T(line), out)) << Narrow(line);
        EXPECT_EQ(L"Invalid data.", W(out)) << Narrow(line);
    }
}

} // namespace
