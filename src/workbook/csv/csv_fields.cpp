/*
 * Runs a state machine over the bytes of delimited text and hands fields and record ends to a
 * CsvTable. The text may be cut anywhere between calls of feed: the state, the unfinished field in
 * field_ and the after_cr_ flag carry over to the next piece. finish must follow the last piece,
 * to end a record that has no line break. A delimiter leads to next_field and a line end to
 * end_record, and both close the field through end_field. Lines are counted from 0 and raised by
 * one in messages.
 */
#include "csv_fields.h"

#include "cell_reference.h"
#include "text_encoding.h"
#include "workbook/error.h"

namespace yov {

CsvFields::CsvFields(CsvTable& table, const ReaderLimits& limits, std::optional<char> delimiter,
                     TextEncoding encoding)
    : table_(table),
      limits_(limits),
      encoding_(encoding),
      delimiter_(delimiter ? static_cast<unsigned char>(*delimiter) : -1) {
    for (const unsigned char c : {'\n', '\r'}) {
        ends_unquoted_[c] = true;
        ends_quoted_[c] = true;
    }
    // The delimiter does not end a quoted run, so it is marked only in ends_unquoted_.
    ends_quoted_['"'] = true;
    if (delimiter)
        ends_unquoted_[static_cast<unsigned char>(*delimiter)] = true;
}

void CsvFields::append(const char* begin, const char* end) {
    if (field_.size() + static_cast<std::size_t>(end - begin) > limits_.text_bytes) {
        throw Error("The field that begins on line " + std::to_string(field_line_ + 1) +
                    " is too long (more than " + std::to_string(limits_.text_bytes) + " bytes)");
    }
    field_.append(begin, end);
}

void CsvFields::add_field(std::string_view text) {
    if (encoding_ == TextEncoding::utf8) {
        table_.add_field(column_, text);
    } else {
        converted_.clear();
        append_windows_1252_as_utf8(text, converted_);
        table_.add_field(column_, converted_);
    }
}

// An empty field_ means an empty field or one that feed already gave to the table directly;
// neither may be added here.
void CsvFields::end_field() {
    if (!field_.empty()) {
        add_field(field_);
        field_.clear();
    }
    state_ = State::field_start;
}

void CsvFields::next_field() {
    end_field();
    if (++column_ >= kMaxSheetColumns) {
        throw Error("Line " + std::to_string(record_line_ + 1) + " has more than " +
                    std::to_string(kMaxSheetColumns) + " columns");
    }
}

void CsvFields::end_record() {
    end_field();
    table_.end_record(static_cast<std::uint32_t>(record_line_));
    column_ = 0;
    // Blank lines count here too, although the table drops them.
    if (++records_ > kMaxSheetRows) {
        throw Error("The file has more than " + std::to_string(kMaxSheetRows) + " rows");
    }
    // Lines past the records come from line breaks in quoted fields, which count as text held;
    // the text limit keeps them well within a row number.
    record_line_ = line_;
}

void CsvFields::feed(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char c = *p;
        // The LF of a CRLF must not end a second record or count a second line, even when the pair
        // is split between two pieces.
        const bool lf_after_cr = after_cr_ && c == '\n';
        after_cr_ = false;
        switch (state_) {
            case State::field_start:
                if (lf_after_cr) {
                    ++p;
                    continue;
                }
                if (c == '"') {
                    state_ = State::quoted;
                    field_line_ = line_;
                    ++p;
                    continue;
                }
                field_line_ = line_;
                state_ = State::unquoted;
                [[fallthrough]];
            case State::unquoted: {
                const char* start = p;
                while (p < end && !ends_unquoted_[static_cast<unsigned char>(*p)])
                    ++p;
                if (p == end) {
                    append(start, p);
                    return;
                }
                // field_ holds text here when the field began in an earlier piece or with a quoted
                // part; the rest must then be joined to it.
                if (field_.empty() && p != start) {
                    // A field that lies whole in this piece goes to the table as it stands.
                    add_field(std::string_view(start, static_cast<std::size_t>(p - start)));
                } else {
                    append(start, p);
                }
                const char stop = *p++;
                if (stop == '\r' || stop == '\n') {
                    after_cr_ = stop == '\r';
                    ++line_;
                    end_record();
                } else {
                    next_field();
                }
                continue;
            }
            case State::quoted: {
                if (lf_after_cr) {
                    append(p, p + 1);
                    ++p;
                    continue;
                }
                const char* start = p;
                while (p < end && !ends_quoted_[static_cast<unsigned char>(*p)])
                    ++p;
                append(start, p);
                if (p == end)
                    return;
                const char stop = *p++;
                if (stop == '"') {
                    state_ = State::quote_in_quoted;
                } else {
                    // A line break in quotes is content, kept byte for byte, but it still raises
                    // the line count.
                    append(&stop, &stop + 1);
                    after_cr_ = stop == '\r';
                    ++line_;
                }
                continue;
            }
            case State::quote_in_quoted:
                // A second quote stands for one quote; any other byte is left unread for the
                // unquoted state. So "a""b" gives a"b, and "ab"cd gives abcd.
                if (c == '"') {
                    append(p, p + 1);
                    state_ = State::quoted;
                    ++p;
                } else {
                    // The field is closed; what follows up to the delimiter is kept as written.
                    state_ = State::unquoted;
                }
                continue;
        }
    }
}

void CsvFields::finish() {
    if (state_ == State::quoted) {
        throw Error("The quoted field that begins on line " + std::to_string(field_line_ + 1) +
                    " is never closed (a quote is missing)");
    }
    // After a final line break the state is field_start in column 0 and no record is added; text
    // ending in "a," still gets its last record ended, as column_ is then above 0.
    if (state_ != State::field_start || column_ > 0)
        end_record();
}

}  // namespace yov
