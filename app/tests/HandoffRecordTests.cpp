// The hand-off record: built by a second start, checked whole by the running
// instance before a unit of it is used.
#include "app/HandoffRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Writes n as four bytes, lowest first, so 18 becomes 12 00 00 00 in hex.
void PutU32(std::vector<unsigned char>& out, uint32_t n) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(n >> (8 * i)));
}

void PutUnits(std::vector<unsigned char>& out, const std::wstring& text) {
    // Each UTF-16 unit becomes two bytes, low byte first, so a surrogate pair in the text takes
    // four bytes.
    for (wchar_t c : text) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
}

// A record whose counts may lie about the strings that follow.
std::vector<unsigned char> Record(uint32_t n, const std::wstring& dir, uint32_t m,
                                  const std::wstring& line) {
    // The layout is a 4-byte count n, n directory units, a 4-byte count m, then m command-line
    // units.
    std::vector<unsigned char> r;
    PutU32(r, n);
    PutUnits(r, dir);
    PutU32(r, m);
    PutUnits(r, line);
    return r;
}

struct SRecordCase {
    const char* Name;
    std::vector<unsigned char> Bytes;
    size_t Size; // what cbData says
    bool Valid;
};

std::vector<SRecordCase> RecordCases() {
    const std::wstring dir = L"C:\\work";
    const std::wstring line = L"Quillbox.exe a.txt";
    // The directory "C:\work" has 7 units and the line has 18, so this record is 8 + 2 * (7 + 18)
    // = 58 bytes.
    auto good = Record(7, dir, 18, line);
    std::vector<SRecordCase> cases;
    cases.push_back({"valid", good, good.size(), true});
    cases.push_back({"cbData 0", good, 0, false});
    // Seven bytes cannot hold even the two counts, which alone need 8.
    cases.push_back({"cbData 7", good, 7, false});
    // An odd size cannot be a whole number of two-byte units.
    cases.push_back({"cbData odd", good, good.size() - 1, false});
    cases.push_back({"cbData one byte long", good, good.size() + 1, false});
    // A count of 0xFFFFFFFF units would need more bytes than a 32-bit size can hold.
    auto huge = Record(0xFFFFFFFFu, dir, 18, line);
    cases.push_back({"n all bits", huge, huge.size(), false});
    // Here 0x80000000 units times two bytes would wrap to 0 in 32-bit arithmetic.
    auto half = Record(0x80000000u, dir, 18, line);
    cases.push_back({"n 0x80000000", half, half.size(), false});
    // One extra directory unit moves where the second count is read by two bytes.
    auto nTooMany = Record(8, dir, 18, line);
    cases.push_back({"n one unit too many", nTooMany, nTooMany.size(), false});
    auto mShort = Record(7, dir, 17, line);
    cases.push_back({"m one short", mShort, mShort.size(), false});
    auto mLong = Record(7, dir, 19, line);
    cases.push_back({"m one long", mLong, mLong.size(), false});
    auto nulDir = Record(7, std::wstring(L"C:\\w\0rk", 7), 18, line);
    cases.push_back({"NUL in directory", nulDir, nulDir.size(), false});
    auto nulLine = Record(7, dir, 18, std::wstring(L"Quillbox.exe\0a.txt", 18));
    cases.push_back({"NUL in command line", nulLine, nulLine.size(), false});
    // These cases set the limit: 32767 units is accepted and 32768 is refused, for either string.
    std::wstring big(32768, L'x');
    auto nBig = Record(32768, big, 1, L"q");
    cases.push_back({"n 32768", nBig, nBig.size(), false});
    auto mBig = Record(1, L"d", 32768, big);
    cases.push_back({"m 32768", mBig, mBig.size(), false});
    std::wstring most(32767, L'y');
    auto mMost = Record(1, L"d", 32767, most);
    cases.push_back({"m 32767", mMost, mMost.size(), true});
    // Two zero counts and no units make an 8-byte record, which is valid.
    auto empty = Record(0, L"", 0, L"");
    cases.push_back({"n 0 and m 0", empty, empty.size(), true});
    return cases;
}

} // namespace

TEST(HandoffRecord, EveryRuleOfTheRecordIsChecked) {
    for (const SRecordCase& c : RecordCases()) {
        // A refused record must leave both outputs as they were, so the parser may only write them
        // once the whole record has passed.
        std::wstring dir = L"unchanged", line = L"unchanged";
        EXPECT_EQ(c.Valid, qb::ParseHandoffRecord(c.Bytes.data(), c.Size, dir, line)) << c.Name;
        if (!c.Valid) {
            EXPECT_EQ(L"unchanged", dir) << c.Name;
            EXPECT_EQ(L"unchanged", line) << c.Name;
        }
    }
    std::wstring dir, line;
    // A null pointer is refused even when the size claims 40 bytes.
    EXPECT_FALSE(qb::ParseHandoffRecord(nullptr, 40, dir, line));
}

TEST(HandoffRecord, BuiltRecordsReadBackExactly) {
    const std::wstring cases[][2] = {
        {L"C:\\work", L"\"C:\\Quillbox\\Quillbox.exe\" \"a b.txt\""},
        {L"", L"Quillbox.exe"},
        {L"C:\\\x20AC\xD83D\xDE00", L"x"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> record = qb::BuildHandoffRecord(c[0], c[1]);
        // In the third case the directory is 6 units: "C:\" is 3, the euro sign is 1 and the
        // emoji's surrogate pair is 2. With the 1-unit line that gives 8 + 2 * 7 = 22 bytes.
        EXPECT_EQ(8 + 2 * (c[0].size() + c[1].size()), record.size());
        std::wstring dir, line;
        ASSERT_TRUE(qb::ParseHandoffRecord(record.data(), record.size(), dir, line));
        EXPECT_EQ(c[0], dir);
        EXPECT_EQ(c[1], line);
    }
}

// Random records never read outside the bytes handed over (the sanitizer of
// a Wine run is the reader staying inside a buffer of exactly that size) and
// are accepted only when the counts add up.
TEST(HandoffRecord, RandomRecordsAreAcceptedOnlyWhenConsistent) {
    // A fixed seed makes a failing round repeat; the seed is printed with each failure.
    const unsigned seed = 20261212;
    srand(seed);
    for (int round = 0; round < 2000; ++round) {
        size_t size = static_cast<size_t>(rand() % 64);
        std::vector<unsigned char> bytes(size);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(rand() % 4 == 0 ? rand() % 256 : rand() % 12);
        std::wstring dir, line;
        bool ok = qb::ParseHandoffRecord(size ? bytes.data() : nullptr, size, dir, line);
        if (ok) {
            // Any record that is accepted must be exactly the two counts plus two bytes per unit
            // read.
            EXPECT_EQ(8 + 2 * (dir.size() + line.size()), size) << "seed " << seed;
            EXPECT_EQ(std::wstring::npos, dir.find(L'\0')) << "seed " << seed;
        }
    }
}
