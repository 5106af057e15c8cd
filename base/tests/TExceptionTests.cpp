/*
 * Tests the exception type's printf-style message: arguments are formatted into a wide text that
 * GetMessage returns, long results are kept whole, and a null format leaves a fixed text. The
 * copy, assignment and move tests check that each object owns its own message buffer.
 */
#include "base/tests/TestSupport.h"

#include <string>
#include <utility>

using tlib::TException;

TEST(TException, FormatsItsArguments) {
    struct Case {
        TException made;
        const wchar_t* expected;
    };
    // Width flags work as in printf: %08x pads 5 to eight hex digits.
    const Case cases[] = {
        {TException(L"TString::GetChar() - Invalid iterator"),
         L"TString::GetChar() - Invalid iterator"},
        {TException(L"GetOverlappedResult() failed: %d (0x%08x)", 5, 5),
         L"GetOverlappedResult() failed: 5 (0x00000005)"},
        {TException(L"Cannot open %ls", L"C:\\data\\file.txt"), L"Cannot open C:\\data\\file.txt"},
        // Data with a percent sign is an argument, never the format.
        {TException(L"%ls", L"100% sure %d %s"), L"100% sure %d %s"},
        {TException(L"%ls|%d", L"", -7), L"|-7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.made.GetMessage()), c.expected);
}

// A 5000-character argument comes back in full, so the message length is not capped at some fixed
// size.
TEST(TException, LongMessageIsMeasuredNotTruncated) {
    std::wstring path(5000, L'x');
    TException e(L"Failed: %ls.", path.c_str());
    EXPECT_EQ(std::wstring(e.GetMessage()), L"Failed: " + path + L".");
}

TEST(TException, FormatFailureLeavesAFixedText) {
    TException e(nullptr);
    EXPECT_EQ(std::wstring(e.GetMessage()), L"TException::TException() - Invalid message format");
}

TEST(TException, CopiesAreDeepAndIndependent) {
    TException a(L"first %d", 1);
    TException b(a);
    // A copy gets its own buffer: the pointers differ while the texts match.
    EXPECT_NE(a.GetMessage(), b.GetMessage());
    EXPECT_EQ(std::wstring(b.GetMessage()), L"first 1");

    TException c(L"other");
    c = a;
    EXPECT_EQ(std::wstring(c.GetMessage()), L"first 1");
    EXPECT_NE(c.GetMessage(), a.GetMessage());

    const wchar_t* before = a.GetMessage();
    TException& self = a;
    // Self-assignment keeps both the buffer pointer and the text.
    a = self;
    EXPECT_EQ(a.GetMessage(), before);
    EXPECT_EQ(std::wstring(a.GetMessage()), L"first 1");

    TException moved(std::move(b));
    EXPECT_EQ(std::wstring(moved.GetMessage()), L"first 1");
    // A moved-from exception reports an empty text.
    EXPECT_STREQ(b.GetMessage(), L"");
}

TEST(TException, CaughtByValueAndByReference) {
    try {
        throw TException(L"Thrown %ls", L"here");
    } catch (TException e) {
        // Catching by value copies the exception, and the copy carries the formatted text.
        EXPECT_EQ(std::wstring(e.GetMessage()), L"Thrown here");
    }
    try {
        throw TException(L"Thrown again");
    } catch (const TException& e) {
        EXPECT_EQ(std::wstring(e.GetMessage()), L"Thrown again");
    }
}
