// The document-name question's asker side: the answer is read only when its
// size and units are sound, the captions that are asked, and the name as a
// terminal gets it.
#include "app/DocumentNameQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Units(const std::wstring& text) {
    std::vector<unsigned char> out;
    for (wchar_t c : text) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

} // namespace

TEST(DocumentNameQuery, AnswerIsReadOnlyWhenWhole) {
    std::wstring name = L"kept";
    std::vector<unsigned char> good = Units(L"\x0416\x1E9E.txt");
    ASSERT_TRUE(qb::ParseDocumentName(good.data(), good.size(), name));
    EXPECT_EQ(L"\x0416\x1E9E.txt", name);
    std::vector<unsigned char> pair = Units(L"\U0001F642.txt");
    ASSERT_TRUE(qb::ParseDocumentName(pair.data(), pair.size(), name));
    EXPECT_EQ(L"\U0001F642.txt", name);

    struct SCase {
        const char* What;
        std::vector<unsigned char> Data;
        size_t Size;
    } refused[] = {
        {"empty", Units(L"a"), 0},
        {"odd size", Units(L"ab"), 3},
        {"NUL unit", Units(std::wstring(L"a\0b", 3)), 6},
        {"too long", Units(std::wstring(qb::MaxDocumentNameUnits + 1, L'a')),
         2 * (qb::MaxDocumentNameUnits + 1)},
    };
    for (const SCase& c : refused) {
        name = L"kept";
        EXPECT_FALSE(qb::ParseDocumentName(c.Data.data(), c.Size, name)) << c.What;
        EXPECT_EQ(L"kept", name) << c.What;
    }
    EXPECT_FALSE(qb::ParseDocumentName(nullptr, 4, name));
    std::vector<unsigned char> longest = Units(std::wstring(qb::MaxDocumentNameUnits, L'a'));
    EXPECT_TRUE(qb::ParseDocumentName(longest.data(), longest.size(), name));
}

TEST(DocumentNameQuery, OnlyCaptionsOfUnsavedDocumentsAreAsked) {
    struct SCase {
        const wchar_t* Caption;
        bool Asked;
    } cases[] = {
        {L"a.txt* - Quillbox", true}, {L"??.txt* - Admin Quillbox", true},
        {L"* - Quillbox", true},      {L"a.txt - Quillbox", false},
        {L"Quillbox", false},         {L"a.txt* - Quillbox ", false},
        {L"a.txt* - Notepad", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.Asked, qb::IsUnsavedDocumentCaption(c.Caption)) << c.Caption;
}

TEST(DocumentNameQuery, TerminalGetsUtf8WithControlsAndDirectionMarksEscaped) {
    struct SCase {
        const wchar_t* Name;
        const char* Text;
    } cases[] = {
        {L"plain.txt", "plain.txt"},
        {L"\x0416\x1E9E.txt", "\xD0\x96\xE1\xBA\x9E.txt"},
        {L"\xE9\x20AC.txt", "\xC3\xA9\xE2\x82\xAC.txt"},
        {L"\U0001F642.txt", "\xF0\x9F\x99\x82.txt"},
        // Escape sequences, line ends, tabs, DEL and the C1 controls show
        // as escapes.
        {L"a\x1B[2Jb\r\n\tc\x7F\x9B.txt", "a\\x1B[2Jb\\x0D\\x0A\\x09c\\x7F\\x9B.txt"},
        {L"\x01\x1F\x80\x9F", "\\x01\\x1F\\x80\\x9F"},
        // So do the marks that turn the line around unseen (the first
        // would show "codtxt.exe"), each of them, and nothing beside them.
        {L"cod\x202E"
         L"exe.txt",
         "cod\\u202Eexe.txt"},
        {L"\x061C\x200E\x200F\x202A\x202B\x202C\x202D\x202E\x2066\x2067\x2068\x2069",
         "\\u061C\\u200E\\u200F\\u202A\\u202B\\u202C\\u202D\\u202E\\u2066\\u2067\\u2068\\u2069"},
        {L"\x200B\x200D\x2029\x206A\x2065",
         "\xE2\x80\x8B\xE2\x80\x8D\xE2\x80\xA9\xE2\x81\xAA\xE2\x81\xA5"},
        // A broken pair cannot be written in UTF-8.
        {L"x\xD83D.txt", "x\xEF\xBF\xBD.txt"},
        {L"\xDE42x", "\xEF\xBF\xBDx"},
        {L"\x00A0", "\xC2\xA0"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.Text, qb::TerminalText(c.Name)) << c.Text;
}
