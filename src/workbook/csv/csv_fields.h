#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "csv_table.h"
#include "special_bytes.h"
#include "workbook/reader_limits.h"

namespace yov {

enum class TextEncoding { utf8, windows_1252 };

// Splits delimited text into records and fields as it is fed, piece by piece, and gives every
// non-empty field to the table with its field number, and ends each record with the line where
// it begins.
// Quoting follows RFC 4180: a field that begins with a quote runs to the closing quote, may hold
// delimiters and line breaks, and "" in it stands for one quote; text after the closing quote
// is kept as written. A quote inside an unquoted field is an ordinary character. Line ends are
// CRLF, LF or CR. Fails with Error when a record has more fields than a sheet has columns, the
// file has more records than a sheet has rows, or a field is longer than the text limit.
class CsvFields {
  public:
    // delimiter: the field separator, or none for one column.
    CsvFields(CsvTable& table, const ReaderLimits& limits, std::optional<char> delimiter,
              TextEncoding encoding);

    void feed(std::string_view bytes);
    // Reads the pieces fed from now on as Windows-1252: for text whose bytes so far were all
    // ASCII, which reads the same in both encodings.
    void read_as_windows_1252() { encoding_ = TextEncoding::windows_1252; }
    // Ends the last record. Fails when a quoted field is still open, naming its line.
    void finish();
    // Tells that the byte after those fed so far is no LF: a CR that ended them is a whole line
    // end, not the first half of a CRLF still to come.
    void no_lf_follows() { after_cr_ = false; }

    // True when the bytes fed so far end with a record's line end, outside quotes.
    bool at_record_start() const {
        return state_ == State::field_start && column_ == 0 && !after_cr_ && line_ > 0;
    }
    // The line ends and the records counted so far, empty records included.
    std::uint64_t lines() const { return line_; }
    std::uint64_t records() const { return records_; }

  private:
    enum class State : std::uint8_t { field_start, unquoted, quoted, quote_in_quoted };

    // Fails when the field would grow beyond the text limit by size bytes.
    void check_field_room(std::size_t size) const;
    void append(const char* begin, const char* end);
    void add_field(std::string_view text);
    // Gives the field gathered in field_ to the table, if any.
    void flush_field();
    void next_column();
    void end_record();
    // Fields one after another from p, up to a field that begins with a quote or the end of
    // the piece; gives where they stop.
    const char* unquoted_fields(const char* p, const char* end);
    // A quoted field from p up to its closing quote or a line end in it, or the end of the
    // piece; gives where it stops.
    const char* quoted_field(const char* p, const char* end);
    bool ends_unquoted(char c) const { return c == '\n' || c == '\r' || c == delimiter_; }
    // Counts the line end at p, a CR with the LF after it as one; gives the byte after it.
    const char* line_end(const char* p, const char* end);

    CsvTable& table_;
    const ReaderLimits& limits_;
    TextEncoding encoding_;
    // The delimiter, or a line end again when there is none.
    char delimiter_;
    SpecialBytes special_;

    State state_ = State::field_start;
    bool after_cr_ = false;
    std::string field_;
    std::string converted_;
    std::uint32_t column_ = 0;
    std::uint64_t line_ = 0;  // counted from 0
    std::uint64_t record_line_ = 0;
    std::uint64_t field_line_ = 0;
    std::uint64_t records_ = 0;
};

}  // namespace yov
