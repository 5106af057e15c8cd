// The pure pieces of the document window and the program's string helpers:
// window placement, caption, status bar, recent captions, code page 1252.
#include "app/AppStrings.h"
#include "app/DocumentTexts.h"
#include "app/WindowPlacement.h"
#include "app/textfile/LoadExceptions.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, SizeAndPositionInIntegers) {
    struct SCase {
        int L, T, R, B, Dpi;
        int X, Y, W, H;
    } cases[] = {
        {0, 0, 1280, 1024, 96, 203, 190, 873, 644},
        // 85 % of 800 is 680 exactly (floating point on the x87 gives 679).
        {0, 0, 800, 600, 96, 60, 45, 680, 510},
        {0, 0, 1600, 1200, 120, 254, 197, 1091, 805},
        // A work area left of and above the primary origin is centred on itself.
        {-1280, -100, 0, 924, 96, -1076, 90, 873, 644},
        {-400, -300, 400, 300, 96, -340, -255, 680, 510},
    };
    for (const SCase& c : cases) {
        qb::SWindowPlace p = qb::ComputeWindowPlace(c.L, c.T, c.R, c.B, c.Dpi, c.Dpi);
        EXPECT_EQ(c.W, p.Width) << c.R - c.L << "x" << c.B - c.T;
        EXPECT_EQ(c.H, p.Height) << c.R - c.L << "x" << c.B - c.T;
        EXPECT_EQ(c.X, p.Left) << c.R - c.L << "x" << c.B - c.T;
        EXPECT_EQ(c.Y, p.Top) << c.R - c.L << "x" << c.B - c.T;
    }
}

TEST(DocumentTexts, CaptionsOfBothBuilds) {
    EXPECT_EQ("Untitled - Quillbox", qb::DocumentCaption("Untitled", false, " - Quillbox"));
    EXPECT_EQ("a.txt* - Quillbox", qb::DocumentCaption("a.txt", true, " - Quillbox"));
    EXPECT_EQ("r.txt* - Admin Quillbox", qb::DocumentCaption("r.txt", true, " - Admin Quillbox"));
}

TEST(DocumentTexts, DocumentNameIsTheFileNamePartInCodePage1252) {
    struct SCase {
        const wchar_t* Path;
        const char* Name;
    } cases[] = {
        {L"", "Untitled"},
        {L"C:\\dir\\a.txt", "a.txt"},
        {L"C:a.txt", "a.txt"},
        {L"\\\\server\\share\\b.c", "b.c"},
        {L"C:\\dir\\\x20AC.txt", "\x80.txt"},
        {L"C:\\dir\\\x4E2D.txt", "?.txt"},
        // Outside the BMP: each unit of the pair shows as "?", nothing is cut.
        {L"C:\\dir\\\U0001F642.txt", "??.txt"},
        {L"C:\\\U0001F642\\a\U0001F642b.txt", "a??b.txt"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.Name, qb::DocumentNameOf(tlib::TString(wcslen(c.Path), c.Path))) << c.Name;
}

// What the run command shows at Ctrl+C for a document whose 8-bit caption
// lost characters: every unit of the file-name part, pairs and all.
TEST(DocumentTexts, WrittenNameKeepsEveryUnitOfTheFileNamePart) {
    struct SCase {
        const wchar_t* Path;
        const wchar_t* Name;
    } cases[] = {
        {L"", L"Untitled"},
        {L"C:\\dir\\a.txt", L"a.txt"},
        {L"C:a.txt", L"a.txt"},
        {L"\\\\server\\share\\b.c", L"b.c"},
        {L"C:\\dir\\\x0416\x1E9E.txt", L"\x0416\x1E9E.txt"},
        {L"C:\\\U0001F642\\a\U0001F642b.txt", L"a\U0001F642b.txt"},
        // A character that code page 1252 writes as "\" (best fit) is no
        // separator here.
        {L"C:\\dir\\a\xFF3C.txt", L"a\xFF3C.txt"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.Name, qb::DocumentWrittenNameOf(tlib::TString(wcslen(c.Path), c.Path)));
}

TEST(DocumentTexts, StatusBarShowsTheLineOneBasedAndBlanksInsideATab) {
    EXPECT_EQ("Line: 1      Char: 0      Col: 0     ", qb::CursorStatusText(0, 0, 0));
    EXPECT_EQ("Line: 12     Char: 3      Col: 10    ", qb::CursorStatusText(11, 3, 10));
    EXPECT_EQ("Line: 3      Char:        Col: 6     ", qb::CursorStatusText(2, -1, 6));
    EXPECT_EQ("Line: 1234567 Char: 7654321 Col: 99999999",
              qb::CursorStatusText(1234566, 7654321, 99999999));
}

TEST(DocumentTexts, LoadFailuresNameTheirKind) {
    struct SCase {
        uint8_t kind;
        const char* text;
    } cases[] = {
        {TFileLoadException::NotFound, "File not found"},
        {TFileLoadException::InvalidFormat, "Invalid file format"},
        {TFileLoadException::TooLarge, "File too large"},
        {3, "Invalid file format"},
        {255, "Invalid file format"},
    };
    for (const SCase& c : cases)
        EXPECT_STREQ(c.text, qb::LoadFailureText(c.kind)) << int(c.kind);
}

TEST(DocumentTexts, RecentCaptionsAreNumberedFromOne) {
    EXPECT_EQ("&1 a.txt", qb::RecentItemCaption(0, "a.txt"));
    EXPECT_EQ("&9 x & y", qb::RecentItemCaption(8, "x & y"));
}

TEST(AppStrings, CodePage1252BothWays) {
    EXPECT_EQ(std::string("\x80"), qb::WideToAnsiString(tlib::TString(1, L"\x20AC")));
    EXPECT_TRUE(qb::WideToAnsiString(tlib::TString()).empty());
    tlib::TString euro = qb::AnsiToTString("\x80 a");
    ASSERT_EQ(3u, euro._GetLength());
    EXPECT_EQ(0x20ACu, static_cast<unsigned>(euro.GetData()[0]));
    EXPECT_TRUE(qb::AnsiToTString("").IsEmpty());
}

// Paths are UTF-16 units throughout: a surrogate pair is two units to every
// conversion, and only the 8-bit text shown to the user loses it (as "??").
TEST(AppStrings, NamesOutsideTheBmpKeepEveryUnit) {
    struct SCase {
        const wchar_t *Path, *Folder;
        const char* Ansi;
    } cases[] = {
        {L"Z:\\dir\\\U0001F642.txt", L"Z:\\dir\\", "Z:\\dir\\??.txt"},
        {L"Z:\\dir\\a\U0001F642b.txt", L"Z:\\dir\\", "Z:\\dir\\a??b.txt"},
        {L"Z:\\dir\\name\U0001F642.txt", L"Z:\\dir\\", "Z:\\dir\\name??.txt"},
        {L"Z:\\\U0001F642\U0001F642\U0001F642\\a", L"Z:\\\U0001F642\U0001F642\U0001F642\\",
         "Z:\\??????\\a"},
        {L"\U0001F642", L"", "??"},
    };
    for (const SCase& c : cases) {
        const std::wstring path = c.Path;
        const tlib::TString text = qb::ToTString(path);
        EXPECT_EQ(path.size(), text.length) << c.Ansi;
        EXPECT_EQ(path, qb::ToWide(text)) << c.Ansi;
        EXPECT_EQ(std::wstring(c.Folder), qb::ToWide(qb::FolderPart(text))) << c.Ansi;
        EXPECT_EQ(c.Ansi, qb::WideToAnsiString(text));
    }
}

TEST(AppStrings, AmpersandsAreDoubledForMenus) {
    EXPECT_EQ("a&&b", qb::EscapeAmpersands("a&b"));
    EXPECT_EQ("&&&&", qb::EscapeAmpersands("&&"));
    EXPECT_EQ("", qb::EscapeAmpersands(""));
}

TEST(AppStrings, FolderPartEndsWithItsSeparator) {
    EXPECT_EQ(L"C:\\dir\\", qb::ToWide(qb::FolderPart(qb::ToTString(L"C:\\dir\\*.txt"))));
    EXPECT_EQ(L"C:", qb::ToWide(qb::FolderPart(qb::ToTString(L"C:a.txt"))));
    EXPECT_EQ(L"", qb::ToWide(qb::FolderPart(qb::ToTString(L"a.txt"))));
}
