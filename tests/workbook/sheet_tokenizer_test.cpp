/*
 * Compares the tokenizer's reading of worksheet XML with expat's, and checks that the tokenizer
 * gives up on input outside what it reads. Snippets go through with_tokenizer in pieces of several
 * sizes; where a reading is expected, its text must equal the one with_expat gives for the same
 * XML, so no expected cells are written by hand. Giving up is a result of its own, nullopt, apart
 * from errors and from parts that are no worksheet. The last test reads a whole file through
 * read_excel_file instead and switches the sheet parser setting, which it has to put back.
 */
#include "sheet_tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "reader_packages.h"
#include "sheet_parser.h"
#include "sheet_xml_readings.h"
#include "test_files.h"
#include "workbook/error.h"
#include "workbook/xlsx_reader.h"

namespace yov {
namespace {

using test::kDepth;
using test::shown;
using test::with_expat;
using Context = test::SheetContext;

// None when the tokenizer gave up on the part.
std::optional<std::string> with_tokenizer(const std::string& xml, std::size_t piece) {
    const Context context;
    const WorkbookContext workbook = context.workbook();
    SheetContent content(workbook, context.limits);
    SheetTokenizer tokenizer(content, kDepth);
    // Only NotAWorksheet is caught here. An Error thrown while feeding would leave this function
    // and fail the test, whereas with_expat turns one into text.
    try {
        // piece must not be zero, or the loop would never move on. substr shortens the last piece
        // to what is left, and an empty text goes straight to finish.
        for (std::size_t at = 0; at < xml.size(); at += piece) {
            if (!tokenizer.feed(std::string_view(xml).substr(at, piece)))
                return std::nullopt;
        }
        // feed can't tell a pause between pieces from the end of the part; only this call says
        // that nothing more will come.
        if (!tokenizer.finish())
            return std::nullopt;
    } catch (const NotAWorksheet&) {
        // The same words as in with_expat, so that the chartsheet case compares equal.
        return "not a worksheet";
    }
    return shown(std::move(content));
}

std::string sheet(const std::string& sheet_data) {
    return test::worksheet_xml(sheet_data);
}

// A first row whose one cell is shared string 0, which is "zero" in SheetContext, to stand as a
// text header above the rows that a case adds. The stop test below supplies its own string 0.
const std::string kHeader = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)";

struct Snippet {
    const char* what;
    std::string xml;
};

// Each case is a feature that the tokenizer must read itself: nullopt fails the test even where
// expat would give the right answer.
TEST(SheetTokenizer, ReadsWhatExpatReads) {
    const std::string main_ns = test::kMainNs;
    // Some cases turn on small details. In the character references, &#50; is the digit 2 and
    // &#x41; the letter A, so the references read as row 2 and cell A2. In the prefixed
    // attributes, x and y are bound to the same namespace, and x:r is a different attribute from
    // the plain r, so one cell carries both Z9 and B2 without a duplicate. Cells and rows without
    // r leave their position to the reader.
    const Snippet cases[] = {
        {"plain cells",
         sheet(kHeader +
               R"(<row r="2"><c r="A2"><v>1.5</v></c><c r="B2" t="b"><v>1</v></c>)"
               R"(<c r="C2" t="s"><v>2</v></c><c r="D2" s="1"><v>45000.5</v></c></row>)")},
        {"prefixed elements",
         "<x:worksheet xmlns:x=\"" + main_ns + "\"><x:sheetData>" +
             R"(<x:row><x:c t="s"><x:v>1</x:v></x:c></x:row><x:row><x:c t="inlineStr">)"
             R"(<x:is><x:t>a</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)"},
        {"strict namespace",
         R"(<worksheet xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"><sheetData>)" +
             kHeader + R"(<row><c><v>7</v></c></row></sheetData></worksheet>)"},
        {"no namespace",
         "<worksheet><sheetData>" + kHeader + "<row><c><v>7</v></c></row></sheetData></worksheet>"},
        {"odd white space",
         "<?xml version = '1.0'  encoding='utf-8' ?>\r\n<worksheet\n xmlns=\"" + main_ns +
             "\"\t>\n<sheetData >" + kHeader +
             "<row \n r = \"2\" ><c\r\n r='B2'\tt=\"s\" ><v >1</v\n></c ></row\t></sheetData\n>"
             "</worksheet >\n\n"},
        {"single quotes", sheet(kHeader + "<row r='2'><c r='A2' t='s'><v>2</v></c></row>")},
        {"character references",
         sheet(kHeader + R"(<row r="&#50;"><c r="&#x41;2" t="inlineStr"><is><t>)"
                         R"(&lt;&amp;&#65;&#x42;&#x00e9;&quot;&apos;&gt;&#128512;</t></is></c>)"
                         R"(<c r="B2" t="str"><v>a&#13;&#10;b</v></c></row>)")},
        {"rich runs",
         sheet(kHeader + R"(<row><c t="inlineStr"><is><r><rPr><b/></rPr><t>Bold</t></r>)"
                         R"(<r><t xml:space="preserve"> text </t></r></is></c></row>)")},
        {"phonetic runs",
         sheet(kHeader + "<row><c t=\"inlineStr\"><is><t>\xE6\xBC\xA2\xE5\xAD\x97</t>"
                         "<rPh sb=\"0\" eb=\"2\"><t>\xE3\x81\x8B\xE3\x82\x93</t></rPh>"
                         "<phoneticPr fontId=\"1\"/></is></c></row>")},
        {"comments and instructions inside sheetData",
         sheet(kHeader + "<!-- a comment --><row><?pi data?><c><v>1<!--x-->2</v></c></row>")},
        {"comments and instructions around the root",
         "<?xml version=\"1.0\" standalone=\"yes\"?><!-- before --><?pi?><worksheet xmlns=\"" +
             main_ns + "\"><sheetData>" + kHeader + "</sheetData></worksheet><!-- after -->\n"},
        {"byte order mark", "\xEF\xBB\xBF" + sheet(kHeader + "<row><c><v>3</v></c></row>")},
        {"line ends in text and attributes",
         sheet(kHeader + "<row><c t=\"inlineStr\"><is><t>a\r\nb\rc\nd</t></is></c>"
                         "<c t=\"str\"><v>x\ty</v></c></row>")},
        {"self-closing elements",
         sheet(kHeader + R"(<row r="2"><c r="A2"/><c r="B2"><v>1</v></c></row><row r="3"/>)"
                         R"(<row r="4"><c r="A4" t="inlineStr"/><c r="B4" t="s"><v/></c></row>)")},
        {"unknown elements with their content",
         "<worksheet xmlns=\"" + main_ns +
             "\"><sheetPr><tabColor rgb=\"FF00FF00\"/></sheetPr>"
             "<sheetData>" +
             kHeader +
             "<row><c><v>1</v><extLst><ext uri=\"x\"><v>9</v></ext>"
             "</extLst></c></row></sheetData><extLst><ext><c><v>5</v></c></ext></extLst>"
             "</worksheet>"},
        {"other namespaces inside",
         sheet(kHeader + "<row><c xmlns=\"urn:other\"><v>1</v></c><c><v>2</v><o:v "
                         "xmlns:o=\"urn:o\">3</o:v></c><c xmlns=\"\"><v>4</v></c></row>")},
        {"prefixed attributes",
         "<worksheet xmlns=\"" + main_ns + "\" xmlns:x=\"urn:x\" xmlns:y=\"urn:x\"><sheetData>" +
             kHeader + R"(<row x:r="9"><c x:r="Z9" y:t="s" r="B2"><v>5</v></c></row>)" +
             "</sheetData></worksheet>"},
        {"merged ranges",
         "<worksheet xmlns=\"" + main_ns + "\"><sheetData>" +
             R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)"
             R"(<row r="2"><c r="A2"><v>3</v></c><c r="B2"><v>4</v></c></row>)"
             R"(</sheetData><mergeCells count="1"><mergeCell ref='A1:B1'/></mergeCells>)"
             "</worksheet>"},
        {"a chartsheet", "<chartsheet xmlns=\"" + main_ns + "\"><drawing/></chartsheet>"},
        {"an empty sheet", sheet("")},
    };
    for (const Snippet& c : cases) {
        // Computed once per case, as the size of the pieces concerns only the tokenizer.
        const std::string expected = with_expat(c.xml);
        // The whole text in one piece, then cuts after each byte, which fall inside tags,
        // references, line ends and UTF-8 characters, then cuts every 7 bytes, which leave longer
        // fragments on both sides.
        for (const std::size_t piece : {c.xml.size(), std::size_t{1}, std::size_t{7}}) {
            const auto got = with_tokenizer(c.xml, piece);
            // Must be an assertion: the next line reads *got, which needs a value.
            ASSERT_TRUE(got.has_value()) << c.what << ": gave up, in pieces of " << piece;
            EXPECT_EQ(*got, expected) << c.what << ", in pieces of " << piece;
        }
    }
}

// Each construct held unfinished over many pieces is searched on where the last piece ended:
// read again at every piece, these would take minutes in 1-byte pieces.
TEST(SheetTokenizer, ReadsLongConstructsInBytePiecesAsExpat) {
    // 786,432 bytes, large enough to make repeated searching costly but below the 1 MiB at which
    // the tokenizer gives up on a token, as the test after this one checks.
    const std::size_t n = 768 << 10;
    const std::string blanks(n, ' ');
    std::string comment;
    std::string value;
    while (value.size() < n) {
        // Each hyphen could begin the comment's end, yet no two stand together, which XML forbids
        // inside a comment. The closing " -->" starts with a space for the same reason.
        comment += " -";
        // Inside double quotes neither > nor ' ends anything, so a search for the tag's end must
        // keep track of the open quote. At 13 bytes a round, the value ends at 786,435 bytes.
        value += "a>b'c&amp;d\te";
    }
    // The long number is a 1 with 786,432 zeros, far beyond the range of a double, so this case
    // also compares how both paths treat a value that overflows.
    const Snippet cases[] = {
        {"blanks between elements", sheet(kHeader + blanks + "<row><c><v>1</v></c></row>")},
        {"blanks after the root's start tag",
         "<worksheet>" + blanks + "<sheetData>" + kHeader + "</sheetData></worksheet>"},
        {"an instruction", sheet(kHeader + "<?pi" + blanks + "?>")},
        {"a comment", sheet(kHeader + "<!--" + comment + " -->")},
        {"an attribute value", sheet(kHeader + "<row r=\"2\" x=\"" + value + "\"/>")},
        {"blanks in a start tag", sheet(kHeader + "<row" + blanks + "r='2'/>")},
        {"blanks in an end tag", sheet(kHeader + "<row></row" + blanks + ">")},
        {"a long number", sheet(kHeader + "<row><c><v>1" + std::string(n, '0') + "</v></c></row>")},
    };
    for (const Snippet& c : cases) {
        const auto got = with_tokenizer(c.xml, 1);
        ASSERT_TRUE(got.has_value()) << c.what << ": gave up";
        EXPECT_EQ(*got, with_expat(c.xml)) << c.what;
    }
}

// Giving up doesn't mean that the XML is wrong. A DOCTYPE, CDATA or a non-ASCII name is legal, and
// a bad cell reference is a fault of the content rather than the markup, but all of them must end
// in nullopt rather than in a reading or an error.
TEST(SheetTokenizer, GivesUpOnWhatItDoesNotReadForSure) {
    const std::string with_declaration = sheet(kHeader);
    // The worksheet without its XML declaration, so that cases can put their own in front. A
    // second declaration after the first would be a fault in itself and hide what the case is
    // about.
    const std::string undeclared = with_declaration.substr(with_declaration.find("<worksheet"));
    // Well-formed, so that only the depth can be the reason: 300 elements inside worksheet and
    // sheetData go past kDepth, which is 256.
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "<a>";
    for (int i = 0; i < 300; ++i)
        nested += "</a>";
    // The sizes are chosen to cross a limit: 1 << 21 is 2 MiB, twice what a token may have. The
    // incomplete part is cut after 60 bytes, four characters into the namespace of the root's
    // start tag. Shared string 7 is out of range because SheetContext holds three.
    const Snippet cases[] = {
        {"a DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE worksheet []>" + sheet(kHeader)},
        {"CDATA", sheet("<row><c t=\"str\"><v><![CDATA[1]]></v></c></row>")},
        {"an undefined entity", sheet("<row><c t=\"str\"><v>&nbsp;</v></c></row>")},
        {"an entity without its end", sheet("<row><c t=\"str\"><v>a & b</v></c></row>")},
        {"a reference to no character", sheet("<row><c t=\"str\"><v>&#1;</v></c></row>")},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + undeclared},
        {"an encoding that only looks like UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF\r8\"?>" + undeclared},
        {"another version", "<?xml version=\"1.1\"?>" + undeclared},
        {"a declaration not at the start", " <?xml version=\"1.0\"?>" + sheet(kHeader)},
        {"mismatched end tag", sheet("<row><c><v>1</c></v></row>")},
        {"unbound prefix", sheet("<x:row/>")},
        {"undeclared prefix", sheet("<row xmlns:p=\"\"/>")},
        {"a prefix that is no name", sheet("<row xmlns:-r=\"urn:r\"/>")},
        {"a namespace holding expat's separator", sheet("<row xmlns:p=\"urn:a|b\"/>")},
        {"duplicate attribute", sheet("<row r=\"1\" r=\"2\"/>")},
        {"attributes without space", sheet("<row><c r=\"A1\"t=\"s\"/></row>")},
        {"a less-than sign in a value", sheet("<row><c r=\"<\"/></row>")},
        {"]]> in text", sheet("<row><c t=\"str\"><v>a]]>b</v></c></row>")},
        {"a double hyphen in a comment", sheet("<!-- a -- b -->")},
        {"invalid UTF-8", sheet("<row><c t=\"str\"><v>\xC3\x28</v></c></row>")},
        {"a control character", sheet("<row><c t=\"str\"><v>\x01</v></c></row>")},
        {"a non-ASCII name", sheet("<row><\xC3\xA9/></row>")},
        {"text after the root", sheet(kHeader) + "x"},
        {"a second root", sheet(kHeader) + "<worksheet/>"},
        {"an incomplete part", sheet(kHeader).substr(0, 60)},
        {"no root at all", "<?xml version=\"1.0\"?>"},
        {"nesting beyond the limit", sheet(nested)},
        {"a token over 1 MiB",
         sheet("<row><c t=\"str\"><v>" + std::string(1 << 21, 'x') + "</v></c></row>")},
        {"a tag over 1 MiB", sheet("<row" + std::string(1 << 21, ' ') + "/>")},
        {"a quote out of place in a tag", sheet("<row" + std::string(4096, ' ') + "\"r\"/>")},
        {"a quote left open in a tag", sheet("<row r='1/>")},
        {"a bad cell reference", sheet("<row><c r=\"A0\"><v>1</v></c></row>")},
        {"a shared string out of range", sheet("<row><c t=\"s\"><v>7</v></c></row>")},
        {"a root that is no sheet", "<foo/>"},
    };
    for (const Snippet& c : cases) {
        // Pieces of 65536 bytes hold all but the largest cases whole, while 3-byte pieces split
        // the faulty place, so giving up must not depend on seeing it at once.
        for (const std::size_t piece : {std::size_t{65536}, std::size_t{3}}) {
            EXPECT_EQ(with_tokenizer(c.xml, piece), std::nullopt)
                << c.what << ", in pieces of " << piece;
        }
    }
}

// A stop asked for while the sheet is read ends the read at once, whichever parser reads.
TEST(SheetTokenizer, AStopEndsTheReadOnEitherPath) {
    // Asks for a stop only after the first progress report, so the read has begun by the time it
    // is told to end.
    struct StopAtOnce final : Progress {
        void advance(std::uint64_t, std::uint64_t) override { ++calls; }
        bool stop_requested() const override { return calls > 0; }
        int calls = 0;
    };
    test::TempDir dir;
    // Row 1 is the header and the loop adds rows 2 to 59999, so plenty of the sheet is left to
    // read when the stop comes.
    std::string rows = kHeader;
    for (int r = 2; r < 60000; ++r)
        rows += "<row><c><v>" + std::to_string(r) + "</v></c></row>";
    const std::string path = dir.file("big.xlsx");
    test::write_zip(path, test::single_sheet(rows, test::shared_strings_xml("<si><t>h</t></si>")));
    // The setting outlasts this test, so it is kept here and put back at the end; otherwise later
    // tests in the program would run with expat.
    const SheetParser before = sheet_parser();
    for (const SheetParser parser : {SheetParser::tokenizer, SheetParser::expat}) {
        set_sheet_parser(parser);
        StopAtOnce progress;
        EXPECT_THROW(read_excel_file(path, progress), Stopped);
        // A second report would mean that the reader went on after it was told to stop.
        EXPECT_EQ(progress.calls, 1);
    }
    set_sheet_parser(before);
}

}  // namespace
}  // namespace yov
