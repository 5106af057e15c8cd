// Loading: marks, decoding, block sizes, the load options, ".LOG", failures.
#include "app/textfile/LoadExceptions.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "base/tests/TestSupport.h"
#include "base/WinApi.h"

#include <gtest/gtest.h>

#include <random>

using namespace tftest;

// Each row gives the file's bytes, the charset option and the encoding and units expected back. A
// text without a final LF gets one, as in the lone 0xFF row, which reads as U+00FF then LF because
// a single byte is no complete mark. The UTF-16 mark alone gives an empty text.
TEST(TextLoader, MarksAndDecoding) {
    const struct {
        std::string bytes;
        uint8_t charset;
        uint8_t encoding;
        std::wstring text;
    } rows[] = {
        {Bytes({0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9, '\n'}), 0, ceUtf8, Units({'a', 0xE9, '\n'})},
        {Bytes({0xFF, 0xFE, 'a', 0, '\n', 0}), 0, ceUtf16LE, L"a\n"},
        {Bytes({0xFE, 0xFF, 0, 'a', 0xD8, 0x3D, 0xDE, 0x00, 0, '\n'}), 0, ceUtf16BE,
         Units({'a', 0xD83D, 0xDE00, '\n'})},
        {Bytes({'a', 0x80, 0xE9, '\n'}), 0, ceAnsi, Units({'a', 0x20AC, 0xE9, '\n'})},
        // No guessing without a mark: UTF-8 bytes without one are 1252.
        {Bytes({0xC3, 0xA9, '\n'}), 0, ceAnsi, Units({0xC3, 0xA9, '\n'})},
        // Forced ANSI reads a mark as characters.
        {Bytes({0xEF, 0xBB, 0xBF, 'x', '\n'}), 1, ceAnsi, Units({0xEF, 0xBB, 0xBF, 'x', '\n'})},
        {Bytes({0xFF}), 0, ceAnsi, Units({0xFF, '\n'})},
        {Bytes({0xEF, 0xBB}), 0, ceAnsi, Units({0xEF, 0xBB, '\n'})},
        {Bytes({0xFF, 0xFE}), 0, ceUtf16LE, L""},
        {Bytes({0xEF, 0xBB, 0xBF}), 0, ceUtf8, L""},
        {Bytes({0xFF, 0xFE, 0xFF, 0xFF, '\n', 0}), 0, ceUtf16LE, Units({'\n'})},
    };
    for (const auto& r : rows) {
        SLoadOptions options;
        options.charset = r.charset;
        // With 1 the loader does not ask about invalid characters, so in the last row the U+FFFF
        // unit after the mark is dropped and only the LF remains.
        options.invalidCharacters = 1;
        SLoaded got = Load(r.bytes, options);
        EXPECT_EQ(got.result.encoding, r.encoding) << Hex(r.bytes);
        EXPECT_EQ(HexUnits(got.text), HexUnits(r.text)) << Hex(r.bytes);
    }
}

// The first two rows end the message after "Invalid format: ": their byte counts after the mark
// are odd and match the measured size. The other rows name the UTF-16 decoder: a lone low
// surrogate, a high surrogate followed by LF or by the end, and U+FFFF or a lone low surrogate in
// big endian.
TEST(TextLoader, InvalidFormats) {
    const struct {
        std::string bytes;
        const char* message;
    } rows[] = {
        {Bytes({0xFF, 0xFE, 'a'}), "TForm1::LoadFile() - Invalid format: "},
        {Bytes({0xFE, 0xFF, 0, 'a', 0}), "TForm1::LoadFile() - Invalid format: "},
        {Bytes({0xFF, 0xFE, 0x00, 0xDC, '\n', 0}),
         "TForm1::LoadFile() - Invalid format: TForm1::DecodeBuffer() - Invalid UTF-16 data"},
        {Bytes({0xFF, 0xFE, 0x3D, 0xD8, '\n', 0}),
         "TForm1::LoadFile() - Invalid format: TForm1::DecodeBuffer() - Invalid UTF-16 data"},
        {Bytes({0xFF, 0xFE, 0x3D, 0xD8}),
         "TForm1::LoadFile() - Invalid format: TForm1::DecodeBuffer() - Invalid UTF-16 data"},
        {Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0, '\n'}),
         "TForm1::LoadFile() - Invalid format: TForm1::DecodeBuffer() - Invalid UTF-16 (big "
         "endian) data"},
        {Bytes({0xFE, 0xFF, 0xDC, 0x00}),
         "TForm1::LoadFile() - Invalid format: TForm1::DecodeBuffer() - Invalid UTF-16 (big "
         "endian) data"},
    };
    for (const auto& r : rows) {
        // A load that returns is a failure of its own; a thrown TFileLoadException must carry the
        // InvalidFormat kind and exactly the row's message.
        try {
            Load(r.bytes);
            ADD_FAILURE() << Hex(r.bytes) << " loaded";
        } catch (const TFileLoadException& e) {
            EXPECT_EQ(e.Kind(), TFileLoadException::InvalidFormat);
            EXPECT_EQ(e.Message(), r.message);
        }
    }
}

// Neither bytes nor a mark exist to read, so encoding, newline kind and final newline all come
// from the defaults, even with charset 1.
TEST(TextLoader, EmptyFilesTakeTheDefaults) {
    SFormatDefaults defaults;
    defaults.encoding = ceUtf16BE;
    defaults.newline = nlWindows;
    defaults.trailingNewline = true;
    for (uint8_t charset : {0, 1}) {
        SLoadOptions options;
        options.charset = charset; // forced ANSI too
        SLoaded got = Load("", options, defaults);
        EXPECT_EQ(got.result.encoding, ceUtf16BE);
        EXPECT_EQ(got.result.newline, nlWindows);
        EXPECT_TRUE(got.result.finalNewline);
        EXPECT_EQ(got.text, L"");
    }
    // A line without a newline: the newline kind from the default.
    SLoaded abc = Load("abc", SLoadOptions(), defaults);
    EXPECT_EQ(abc.text, L"abc\n");
    EXPECT_EQ(abc.result.newline, nlWindows);
    EXPECT_FALSE(abc.result.finalNewline);
    // These calls fix how FromRegistry maps its stored numbers: 7 with -1 to ANSI, 3 with 2 to
    // UTF-8 and nlMac, 0 with 3 to nlUnix.
    EXPECT_EQ(SFormatDefaults::FromRegistry(7, -1, false).encoding, ceAnsi);
    EXPECT_EQ(SFormatDefaults::FromRegistry(3, 2, false).encoding, ceUtf8);
    EXPECT_EQ(SFormatDefaults::FromRegistry(3, 2, false).newline, nlMac);
    EXPECT_EQ(SFormatDefaults::FromRegistry(0, 3, false).newline, nlUnix);
}

// ".LOG\r\n" and ".LOG" both count: CR LF has become LF and a missing final newline has been
// added. Case, a trailing space and extra letters make it fail, and it must open the first line.
// The "\x01.LOG" row is true because the check runs after invalidCharacters = 1 has dropped the
// first unit.
TEST(TextLoader, DotLogIsCheckedOnTheConvertedText) {
    const struct {
        std::string bytes;
        bool dotLog;
    } rows[] = {
        {".LOG\r\nx\r\n", true}, {".LOG", true},       {".LOG\n", true},
        {".log\n", false},       {".LOG \n\n", false}, {".LOGX\n", false},
        {"x\n.LOG\n", false},    {"\x01.LOG\n", true}, {".LO\n", false},
    };
    for (const auto& r : rows) {
        SLoadOptions options;
        options.invalidCharacters = 1;
        EXPECT_EQ(Load(r.bytes, options).result.dotLog, r.dotLog) << r.bytes;
    }
}

// The same CLoadedText is used by both loads. After the first load has filled it with "a\n", the
// cancelled second load must still leave it with null units. The fresh options must keep 0, so
// nothing is stored on cancel.
TEST(TextLoader, TheAnswerIsStoredAndACancelLeavesNoText) {
    CAnswer remove(1), cancel(0);
    SLoadOptions options;
    CFakeClassifier classifier;
    CTextLoader loader(classifier, &remove, SFormatDefaults());
    CMemoryInput input(Bytes({'a', 0x81, '\n'}));
    CLoadedText text;
    // The answer object that returns 1 makes the loader drop 0x81 and write 1 back into options,
    // which is reported as changed.
    SLoadResult r = loader.Load(input, options, true, text);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(options.invalidCharacters, 1);
    EXPECT_EQ(std::wstring(text.GetUnits(), text.GetCount()), L"a\n");

    SLoadOptions fresh;
    CTextLoader asking(classifier, &cancel, SFormatDefaults());
    CMemoryInput again(Bytes({'a', 0x81, '\n'}));
    r = asking.Load(again, fresh, true, text);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(text.GetUnits(), nullptr);
    EXPECT_EQ(fresh.invalidCharacters, 0);
}

// Where the file's blocks end, and how short the system's reads are, makes
// no difference to the text.
TEST(TextLoader, BlockSizesAndShortReadsMakeNoDifference) {
    // The seed is printed through SCOPED_TRACE, so a failing run can be repeated with the same
    // numbers.
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The samples place multi-byte UTF-8 sequences, malformed UTF-8, surrogate pairs and CR LF
    // pairs where blocks of 4 to 9 bytes will cut them.
    const std::string samples[] = {
        Bytes({0xEF, 0xBB, 0xBF, 'a', 0xF0, 0x9F, 0x98, 0x80, 0xC3, 0x28, 0xE2, 0x82, 0xAC, '\r',
               '\n', 0xED, 0xA0, 0x80, 'z'}),
        Bytes({0xFF, 0xFE, 'a', 0, 0x3D, 0xD8, 0x00, 0xDE, '\r', 0, '\n', 0, 'b', 0}),
        Bytes({0xFE, 0xFF, 0, 'a', 0xD8, 0x3D, 0xDE, 0x00, 0, '\r', 0, '\n', 0, 'b'}),
        Bytes({'a', 0x80, 0x9F, '\r', '\n', 'b', 0xFF}),
    };
    for (const std::string& bytes : samples) {
        SLoadOptions options;
        options.invalidCharacters = 2;
        SLoaded whole = Load(bytes, options);
        for (int round = 0; round < 40; round++) {
            // Blocks of 4 to 9 bytes and reads of 1 to 5 bytes.
            uint32_t block = 4 + random() % 6;
            uint32_t chunk = 1 + random() % 5;
            SLoaded split = Load(bytes, options, SFormatDefaults(), block, chunk);
            ASSERT_EQ(HexUnits(split.text), HexUnits(whole.text))
                << Hex(bytes) << " block " << block << " chunk " << chunk;
            ASSERT_EQ(split.result.encoding, whole.result.encoding);
        }
    }
}

// Another program cuts the file while it is read: the load keeps what it
// read, drops a unit or surrogate pair cut in half (no format error), and
// says that the file ended early. A file that grew is read to the size
// measured, which is no cut (its stamp tells the change).
TEST(TextLoader, AFileCutShortGivesWhatWasReadAndSaysSo) {
    const struct {
        const char* name;
        std::string bytes;
        uint64_t size; // as measured when the file was opened
        std::wstring text;
        bool cutShort;
    } rows[] = {
        {"ansi", "abc\ndef\n", 20, L"abc\ndef\n", true},
        {"utf-8 cut in a sequence", Bytes({0xEF, 0xBB, 0xBF, 'a', 'b', 0xC3}), 10, L"ab\n", true},
        {"utf-16 le cut in a unit", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), 10, L"a\n", true},
        {"utf-16 le cut in a pair", Bytes({0xFF, 0xFE, 'a', 0, 0x3D, 0xD8}), 10, L"a\n", true},
        {"utf-16 be cut in a unit", Bytes({0xFE, 0xFF, 0, 'a', 0}), 10, L"a\n", true},
        {"utf-16 be cut in a pair", Bytes({0xFE, 0xFF, 0, 'a', 0xD8, 0x3D}), 10, L"a\n", true},
        {"emptied before the first read", "", 10, L"", true},
        {"whole", "abc\n", 4, L"abc\n", false},
        {"grown", "abc\ndef\n", 4, L"abc\n", false},
    };
    CFakeClassifier classifier;
    // Blocks of 4 bytes, so every row's text crosses block ends.
    CTextLoader loader(classifier, nullptr, SFormatDefaults(), 4);
    for (const auto& r : rows) {
        CMemoryInput input(r.bytes, 3);
        // The size measured at opening can differ from the bytes that are there. In the "ansi"
        // row, 8 bytes against 20 measured means an early end. In the "grown" row only the 4
        // measured bytes are read, giving "abc\n".
        input.size = r.size;
        SLoadOptions options;
        options.invalidCharacters = 2;
        CLoadedText text;
        SLoadResult result;
        // A throw is a failure here. A cut inside a UTF-16 unit or a surrogate pair must not raise
        // InvalidFormat; for example, the LE row ending 0x3D 0xD8 loses only the high surrogate,
        // leaving "a" plus the appended LF.
        try {
            result = loader.Load(input, options, false, text);
        } catch (const TFileLoadException& e) {
            ADD_FAILURE() << r.name << ": " << e.Message();
            continue;
        }
        EXPECT_EQ(HexUnits(std::wstring(text.GetUnits(), text.GetCount())), HexUnits(r.text))
            << r.name;
        EXPECT_EQ(result.cutShort, r.cutShort) << r.name;
        EXPECT_FALSE(result.changed) << r.name; // nothing taken for an invalid character
    }
}

// The input holds only "abc"; the measured size alone must make each load throw TooLarge with the
// fixed message.
TEST(TextLoader, TextsThatCannotBeHeldAreTooLarge) {
    CFakeClassifier classifier;
    CTextLoader loader(classifier, nullptr, SFormatDefaults());
    const uint64_t sizes[] = {0xFFFFFFFFull, 0x100000000ull, 0x100000002ull, 0x90000000ull};
    for (uint64_t size : sizes) {
        CMemoryInput input("abc");
        input.size = size;
        SLoadOptions options;
        CLoadedText text;
        try {
            loader.Load(input, options, false, text);
            ADD_FAILURE() << size;
        } catch (const TFileLoadException& e) {
            EXPECT_EQ(e.Kind(), TFileLoadException::TooLarge) << size;
            EXPECT_EQ(e.Message(), "TForm1::LoadFile() - File too large");
        }
    }
    // Memory exhausted: 3.75 GB of UTF-16 LE is within the count, but no
    // such block exists in a 32-bit process.
    CMemoryInput big(Bytes({0xFF, 0xFE}));
    // After the two mark bytes, 0xF0000000 bytes make 0x78000000 UTF-16 units. Failing to get that
    // block must still surface as TooLarge, not as another exception.
    big.size = 0xF0000002ull;
    SLoadOptions options;
    CLoadedText text;
    try {
        loader.Load(big, options, false, text);
        ADD_FAILURE() << "loaded";
    } catch (const TFileLoadException& e) {
        EXPECT_EQ(e.Kind(), TFileLoadException::TooLarge);
    }
}

// The second handle writes and shares read and write, so the load must open the file with sharing
// that lets a writer stay. CR LF still becomes LF and is reported as nlWindows.
TEST(TextLoader, RealFiles) {
    basetest::TempFolder temp;
    std::wstring path = temp.PathOf(L"doc.txt");
    ASSERT_TRUE(basetest::WriteBytes(path, "one\r\ntwo\r\n"));
    // Another program holds it open for writing, sharing read and write.
    HANDLE other = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    CFakeClassifier classifier;
    CTextLoader loader(classifier, nullptr, SFormatDefaults());
    {
        CWin32FileInput input(basetest::T(path));
        SLoadOptions options;
        CLoadedText text;
        SLoadResult r = loader.Load(input, options, false, text);
        EXPECT_EQ(std::wstring(text.GetUnits(), text.GetCount()), L"one\ntwo\n");
        EXPECT_EQ(r.newline, nlWindows);
    }
    // The other handle is closed only after the inner scope has ended the input.
    CloseHandle(other);
    for (const wchar_t* name : {L"missing.txt", L""}) {
        try {
            // Both a missing file and the folder itself must be refused at construction, with the
            // NotFound kind and its message.
            CWin32FileInput input(basetest::T(temp.PathOf(name))); // a folder for ""
            ADD_FAILURE() << "opened";
        } catch (const TFileLoadException& e) {
            EXPECT_EQ(e.Kind(), TFileLoadException::NotFound);
            EXPECT_EQ(e.Message(), "TForm1::LoadFile() - File not found");
        }
    }
}

// ANSI files of many blocks: the same text and format as one block, with
// short reads, every newline kind and method, NULs and upper-half bytes,
// and a CR LF pair cut by a block's end.
TEST(TextLoader, AnsiInManyBlocksGivesWhatOneBlockGives) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const char alphabet[] = {'a', 'b', ' ', '\t', '\r', '\n', '\0', '\x7f', '\x80', '\x9d', '\xe9'};
    for (int round = 0; round < 60; round++) {
        // Blocks of 4 to 43 bytes. The length is at least four blocks, so the pair placed at 3 *
        // block - 1 always fits. For example, with block 10, bytes 29 and 30 become CR and LF, and
        // the length is at least 40.
        uint32_t block = 4 + random() % 40;
        std::string bytes;
        size_t length = block * 4 + random() % 2000;
        int kind = static_cast<int>(random() % 3);
        while (bytes.size() < length) {
            uint32_t r = random() % 100;
            if (r < 8)
                bytes += kind == 0 ? "\r\n" : kind == 1 ? "\n" : "\r";
            else if (r < 14)
                bytes += alphabet[random() % sizeof alphabet];
            else
                bytes += static_cast<char>('a' + random() % 26);
        }
        if (random() % 2) {
            // A CR LF pair across the end of the third block.
            bytes[3 * block - 1] = '\r';
            bytes[3 * block] = '\n';
        }
        SLoadOptions options;
        options.invalidCharacters = static_cast<uint8_t>(1 + random() % 2);
        options.newline = static_cast<uint8_t>(random() % 5);
        // Passing the whole length as the block size reads the text in one block: the reference
        // for the split load.
        SLoaded whole =
            Load(bytes, options, SFormatDefaults(), static_cast<uint32_t>(bytes.size()));
        // Either reads bounded only by the block, or reads of 1 to 7 bytes.
        uint32_t chunk = random() % 2 ? 0xFFFFFFFF : 1 + random() % 7;
        SLoaded split = Load(bytes, options, SFormatDefaults(), block, chunk);
        ASSERT_EQ(HexUnits(split.text), HexUnits(whole.text))
            << "round " << round << " block " << block << " chunk " << chunk;
        ASSERT_EQ(split.result.newline, whole.result.newline);
        ASSERT_EQ(split.result.finalNewline, whole.result.finalNewline);
        ASSERT_EQ(split.result.changed, whole.result.changed);
        ASSERT_EQ(split.result.encoding, ceAnsi);
    }
}

TEST(TextLoader, AReadFailureInTheMiddleFailsTheLoad) {
    // Fails on its n-th read.
    class CFailingInput : public CMemoryInput {
    public:
        CFailingInput(std::string bytes, int failAt)
            : CMemoryInput(std::move(bytes), 16), failAt(failAt) {}
        // The count rises on every call, so exactly the failAt-th read throws; the reads before it
        // return data as usual.
        uint32_t Read(void* data, uint32_t n) override {
            if (++reads == failAt)
                throw TFileLoadException("TForm1::LoadFile() - ReadFile() failed",
                                         TFileLoadException::NotFound);
            return CMemoryInput::Read(data, n);
        }
        int failAt;
        int reads = 0;
    };
    for (int failAt : {2, 5, 40}) {
        CFailingInput input(std::string(16 * 64, 'x'), failAt);
        CFakeClassifier classifier;
        CTextLoader loader(classifier, nullptr, SFormatDefaults(), 16);
        SLoadOptions options;
        CLoadedText text;
        try {
            loader.Load(input, options, false, text);
            ADD_FAILURE() << "loaded";
        } catch (const TFileLoadException& e) {
            EXPECT_EQ(e.Kind(), TFileLoadException::NotFound);
        }
        // After a failure in the middle of reading, no partial text may be left behind.
        EXPECT_EQ(text.GetUnits(), nullptr);
    }
}
