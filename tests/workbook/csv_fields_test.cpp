/*
 * Checks that CSV text fed in pieces is judged the same wherever the pieces end, from the finished
 * table down to the byte-level helpers. The table tests drive CsvFields into a CsvTable and
 * flatten the outcome, table or failure, into one string, so that two ways of cutting a text are
 * compared with a plain string comparison. The helper tests check the search for special bytes,
 * the UTF-8 check and the Windows-1252 conversion against results worked out byte by byte or
 * written as literals. Their inputs shift the interesting bytes through many positions, because
 * code that handles several bytes at once tends to go wrong at its edges.
 */
#include "csv_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_table.h"
#include "reader_packages.h"
#include "special_bytes.h"
#include "text_encoding.h"
#include "workbook/error.h"

namespace yov {
namespace {

using namespace std::string_literals;

// The table the text gives when fed in pieces that end at the given offsets, shown as one
// string: headers, rows and row numbers, or the failure.
std::string table_of(std::string_view text, const std::vector<std::size_t>& cuts,
                     std::optional<char> delimiter, TextEncoding encoding,
                     const ReaderLimits& limits) {
    try {
        CsvTable table(limits, 0, 0);
        CsvFields fields(table, limits, delimiter, encoding);
        std::size_t from = 0;
        // Cuts must ascend and stay within the text: a smaller cut after a larger one would wrap
        // cut - from and feed bytes twice, and one past the end makes a later substr throw. Equal
        // cuts, or a cut at 0, feed an empty piece.
        for (const std::size_t cut : cuts) {
            fields.feed(text.substr(from, cut - from));
            from = cut;
        }
        fields.feed(text.substr(from));
        // Must come before build: a text may stop without a line end, as "3;4" does below, and
        // only this call tells the parser that no more is coming.
        fields.finish();
        const Table built = std::move(table).build("t");
        std::string shown;
        for (const std::string& header : built.headers) {
            shown += header;
            shown += '|';
        }
        for (const auto& row : test::shown_rows(built)) {
            shown += "\n";
            for (const std::string& cell : row) {
                shown += cell;
                shown += '|';
            }
        }
        // Row numbers are part of the string so that a line counted twice, say for a CR and LF in
        // separate pieces, shows up even where the cells agree.
        for (const std::uint32_t row_number : built.row_numbers) {
            shown += ' ';
            shown += std::to_string(row_number);
        }
        return shown;
    } catch (const Error& error) {
        // Keeping the message makes a failing text comparable too: it has to fail with the same
        // words at every cut.
        return std::string("failure: ") + error.what();
    }
}

TEST(CsvFieldsTest, PiecesCutAnywhereGiveTheTableOfTheWholeText) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<char> delimiter = ';';
        TextEncoding encoding = TextEncoding::utf8;
        ReaderLimits limits = {};
    };
    ReaderLimits little_text;
    little_text.text_bytes = 8;
    // The texts hold pairs and runs that a cut can separate: CR from LF, the two quotes of a
    // doubled one, a closing quote from what follows it.
    const Case cases[] = {
        {"CRLF outside and inside quotes, doubled quotes",
         "Pallet;Box\r\n\"P\r\n1\";\"say \"\"hi\"\"\"\r\nP2;1/3\r\n"},
        {"CR only, blank lines, no line end at the end", "a;b\r1;2\r\r\n\n3;4"},
        {"fields longer than a word and a quote inside an unquoted field",
         "Artikelnummer;Bezeichnung lang\n0123456789abcdefg;x \"y\" z;\n;;last field here\n"},
        {"text after a closing quote, empty quoted fields", "h;i;j\n\"ab\"cd;\"\";\"\"\"\"\n"},
        {"quoted fields that end a line or the text", "a;b\n\"1\";\"2\"\r\n\"3\";\"4\""},
        {"no delimiter: one column", "h\nx;y\n\"q\nr\"\n", std::nullopt},
        {"tab-separated", "a\tb\n1\t\"2\t3\"\n", '\t'},
        {"Windows-1252 turned into UTF-8",
         "Gr\xF6\xDF"
         "e;\x80\nM\xFCller;\x9D\n",
         ';', TextEncoding::windows_1252},
        {"a quoted field beyond the text limit", "a\n\"123456789\"\n", ';', TextEncoding::utf8,
         little_text},
        {"a quote that never closes", "a;b\n1;\"2\n3;4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string whole = table_of(c.text, {}, c.delimiter, c.encoding, c.limits);
        std::vector<std::size_t> every_byte;
        // Runs from 0 to the size inclusive, so the first or last piece is empty at the ends.
        // Afterwards every_byte holds all these offsets, which feeds the text one byte at a time.
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            EXPECT_EQ(table_of(c.text, {cut}, c.delimiter, c.encoding, c.limits), whole)
                << "cut at " << cut;
            every_byte.push_back(cut);
        }
        EXPECT_EQ(table_of(c.text, every_byte, c.delimiter, c.encoding, c.limits), whole);
    }
}

TEST(CsvFieldsTest, UnquotedFieldsOverTheTextLimitFailWhereverThePiecesEnd) {
    // A field whole in a piece is held by the table, which counts it in all the text held; one
    // that pieces cut is gathered first and refused as a field.
    ReaderLimits little_text;
    little_text.text_bytes = 8;
    const std::string text = "a\n123456789\n";
    EXPECT_EQ(table_of(text, {}, ';', TextEncoding::utf8, little_text),
              "failure: The file holds too much text (more than 8 bytes in its fields)");
    // The cut at 5 leaves "a\n123" and "456789\n", so the nine digits are in no single piece. The
    // message differs from the uncut one, which is why this text cannot be a case of the test
    // above.
    EXPECT_EQ(table_of(text, {5}, ';', TextEncoding::utf8, little_text),
              "failure: The field that begins on line 2 is too long (more than 8 bytes)");
}

TEST(SpecialBytesTest, BothWaysOfFindingThemMarkExactlyTheSpecialBytes) {
    // Bytes one above or below a special one and bytes with the high bit set are the ones a
    // word-wise search could mistake for special.
    const std::string alphabet = ";:<\"#!\n\v\t\r\f\x0E\xBB\xA2\x8A\x8D,-a\0";
    const std::array<char, 4> values = {';', '"', '\n', '\r'};
    // A fixed seed gives the same blocks in every run, so the round printed on failure is enough
    // to find the block again.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::array<char, 64> block{};
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < block.size(); ++i) {
            seed = seed * 1103515245 + 12345;
            block[i] = alphabet[(seed >> 16) % alphabet.size()];
            // Bit i stands for byte i, the first byte being the lowest bit: special bytes at 0 and
            // 3 alone give 9.
            if (block[i] == ';' || block[i] == '"' || block[i] == '\n' || block[i] == '\r')
                expected |= std::uint64_t{1} << i;
        }
        ASSERT_EQ(special_byte_bits(block.data(), values), expected) << round;
        ASSERT_EQ(special_byte_bits_by_words(block.data(), values), expected) << round;
    }
}

TEST(SpecialBytesTest, FindsEveryOneInPiecesOfManyLengths) {
    std::string text;
    for (std::size_t i = 0; i < 300; ++i)
        text += i % 7 == 0 ? ';' : i % 23 == 0 ? '\n' : i % 61 == 0 ? '"' : 'x';
    // Sizes go 0, 13, 26 up to 299. The view ends inside the longer text, so a search that
    // overruns is caught: at size 13 the matches are 0 and 7, and the ';' at 14 must not appear.
    for (std::size_t size = 0; size <= text.size(); size += 13) {
        const std::string_view piece(text.data(), size);
        SpecialBytes special(';');
        special.start(piece);
        std::vector<std::size_t> found;
        // The end of the piece means nothing more was found. At size 78 the last byte, 77, is a
        // ';', so next is then called with the end itself and has to give it back.
        for (const char* p = special.next(piece.data()); p != piece.end(); p = special.next(p + 1))
            found.push_back(static_cast<std::size_t>(p - piece.data()));
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < size; ++i) {
            if (piece[i] != 'x')
                expected.push_back(i);
        }
        EXPECT_EQ(found, expected) << size;
    }
}

// The piece size must not be 0, or the loop would never advance. feed stands left of && so that
// the validator still gets every piece after one has failed, and a later good piece cannot turn
// the answer back to true.
bool is_utf8_in_pieces(std::string_view text, std::size_t piece) {
    Utf8Validator validator;
    bool fine = true;
    for (std::size_t at = 0; at < text.size(); at += piece)
        fine = validator.feed(text.substr(at, piece)) && fine;
    return fine && validator.complete();
}

TEST(Utf8ValidatorTest, SequencesAreJudgedTheSameInPiecesOfAnySize) {
    const std::string ascii = "Pallet;Artikelnr;RMA Box;Menge\n";
    struct Case {
        std::string text;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x93\xA6 \xF4\x8F\xBF\xBF",
         true},
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x9F\xBF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},      // continuation without a lead
        {"\xE2\x82", false},  // cut off at the end
        {"\xE2\x82x", false},
        {"M\xFCller", false},  // Windows-1252
    };
    for (const Case& c : cases) {
        // Behind ASCII runs of every length, so that the sequence falls anywhere in a word.
        for (std::size_t run = 0; run <= ascii.size(); ++run) {
            const std::string text = ascii.substr(0, run) + c.text + ascii;
            // Size 1 splits every multi-byte sequence, 7 and 9 drift against eight-byte steps, and
            // the last size hands over the text whole.
            for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7},
                                            std::size_t{8}, std::size_t{9}, text.size() + 1}) {
                EXPECT_EQ(is_utf8_in_pieces(text, piece), c.utf8)
                    << "after " << run << " ASCII bytes, pieces of " << piece << ": " << c.text;
            }
        }
    }
}

TEST(Windows1252Test, CharactersAmongAsciiRunsOfEveryLength) {
    // 0x80, 0x8A and 0x9F map to code points far from their byte values, while from 0xA0 on the
    // two are equal. 0x81 and 0x9D have no character in Windows-1252 and are expected as the
    // control characters of the same number.
    const std::pair<char, std::string> characters[] = {
        {'A', "A"},           {'\x80', "\xE2\x82\xAC"}, {'\x81', "\xC2\x81"},
        {'\x8A', "\xC5\xA0"}, {'\x9D', "\xC2\x9D"},     {'\x9F', "\xC5\xB8"},
        {'\xA0', "\xC2\xA0"}, {'\xFC', "\xC3\xBC"},     {'\xFF', "\xC3\xBF"},
    };
    for (const auto& [byte, utf8] : characters) {
        for (std::size_t run = 0; run <= 17; ++run) {
            std::string bytes(run, 'x');
            bytes += byte;
            bytes.append(run, 'y');
            // Starts with text in it because the function has to append, not overwrite.
            std::string out = "kept ";
            append_windows_1252_as_utf8(bytes, out);
            EXPECT_EQ(out, "kept " + std::string(run, 'x') + utf8 + std::string(run, 'y')) << run;
        }
    }
}

}  // namespace
}  // namespace yov
