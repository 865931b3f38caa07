/*
 * Cuts delimited text into fields and records with a state machine that keeps its place between
 * pieces. feed hands each stretch to unquoted_fields or quoted_field according to state_, and
 * these move the column, record and line counts on. A field that lies whole in one piece can go
 * straight to the table; otherwise its parts gather in field_ until its end is found. finish has
 * to follow the last piece, since a last record without a line end is still open then.
 */
#include "csv_fields.h"

#include "cell_reference.h"
#include "text_encoding.h"
#include "workbook/error.h"

namespace yov {

namespace {

[[noreturn]] void fail_field_too_long(std::uint64_t line, std::uint64_t limit) {
    // Lines are counted from 0 and named from 1.
    throw Error("The field that begins on line " + std::to_string(line + 1) +
                " is too long (more than " + std::to_string(limit) + " bytes)");
}

[[noreturn]] void fail_too_many_columns(std::uint64_t line) {
    throw Error("Line " + std::to_string(line + 1) + " has more than " +
                std::to_string(kMaxSheetColumns) + " columns");
}

[[noreturn]] void fail_too_many_rows() {
    throw Error("The file has more than " + std::to_string(kMaxSheetRows) + " rows");
}

}  // namespace

// Without a delimiter a line feed stands in for it. unquoted_fields tests for line ends first, so
// it then never begins a second column.
CsvFields::CsvFields(CsvTable& table, const ReaderLimits& limits, std::optional<char> delimiter,
                     TextEncoding encoding)
    : table_(table),
      limits_(limits),
      encoding_(encoding),
      delimiter_(delimiter.value_or('\n')),
      special_(delimiter_) {}

// Runs before field_ grows, so the buffer never exceeds the limit; a field of exactly text_bytes
// bytes still passes.
void CsvFields::check_field_room(std::size_t size) const {
    if (field_.size() + size > limits_.text_bytes)
        fail_field_too_long(field_line_, limits_.text_bytes);
}

void CsvFields::append(const char* begin, const char* end) {
    check_field_room(static_cast<std::size_t>(end - begin));
    field_.append(begin, end);
}

void CsvFields::add_field(std::string_view text) {
    if (encoding_ == TextEncoding::utf8) {
        table_.add_field(column_, text);
        return;
    }
    // The field is converted whole when handed over, even if it began before read_as_windows_1252:
    // its earlier bytes are ASCII and come out the same.
    converted_.clear();
    append_windows_1252_as_utf8(text, converted_);
    table_.add_field(column_, converted_);
}

void CsvFields::flush_field() {
    if (!field_.empty()) {
        add_field(field_);
        field_.clear();
    }
}

void CsvFields::next_column() {
    // column_ counts from 0, so reaching kMaxSheetColumns means one field too many.
    if (++column_ >= kMaxSheetColumns)
        fail_too_many_columns(record_line_);
}

// After a line end, line_end must have run first, so that line_ is already the line where the next
// record begins.
void CsvFields::end_record() {
    table_.end_record(static_cast<std::uint32_t>(record_line_));
    column_ = 0;
    if (++records_ > kMaxSheetRows)
        fail_too_many_rows();
    // Lines past the records come from line breaks in quoted fields, which count as text held;
    // the text limit keeps them well within a row number.
    record_line_ = line_;
}

const char* CsvFields::line_end(const char* p, const char* end) {
    // A CR that ends the piece counts as a line end at once; after_cr_ lets feed take a following
    // LF as part of it.
    if (*p++ == '\r') {
        if (p == end)
            after_cr_ = true;
        else if (*p == '\n')
            ++p;
    }
    ++line_;
    return p;
}

const char* CsvFields::unquoted_fields(const char* p, const char* end) {
    // A copy of the search stays in registers while the table takes the fields.
    SpecialBytes special = special_;
    for (;;) {
        const char* stop = special.next(p);
        // A quote within an unquoted field is ordinary text, so the search goes on past it.
        while (stop != end && *stop == '"')
            stop = special.next(stop + 1);
        if (stop == end) {
            append(p, end);
            special_ = special;
            return end;
        }
        // field_ holds what came from an earlier piece or from a quoted part. If it is empty and
        // stop equals p, the field is empty or quoted_field has already handed it over, and only
        // the column or record moves on.
        if (!field_.empty()) {
            append(p, stop);
            flush_field();
        } else if (stop != p) {
            // A field that lies whole in this piece goes to the table as it stands.
            add_field(std::string_view(p, static_cast<std::size_t>(stop - p)));
        }
        state_ = State::field_start;
        if (*stop == '\n' || *stop == '\r') {
            p = line_end(stop, end);
            end_record();
        } else {
            p = stop + 1;
            next_column();
        }
        // Only a quote needs feed's decision on the state; any other byte begins the next unquoted
        // field right here.
        if (p == end || *p == '"') {
            special_ = special;
            return p;
        }
        field_line_ = line_;
        state_ = State::unquoted;
    }
}

const char* CsvFields::quoted_field(const char* p, const char* end) {
    const char* stop = special_.next(p);
    while (stop != end && *stop != '"' && *stop != '\n' && *stop != '\r')
        stop = special_.next(stop + 1);
    // The byte after the quote must be in this piece to tell a closing quote from a doubled one.
    // In "a;b"; the delimiter follows, so a;b goes to the table and unquoted_fields, resumed at
    // that delimiter, has nothing to add.
    if (stop != end && *stop == '"' && field_.empty() && end - stop > 1 && ends_unquoted(stop[1])) {
        // A quoted field without doubled quotes or line breaks, closed in this piece, goes to
        // the table as it stands too.
        const auto size = static_cast<std::size_t>(stop - p);
        if (size > 0) {
            check_field_room(size);
            add_field(std::string_view(p, size));
        }
        state_ = State::unquoted;
        return stop + 1;
    }
    append(p, stop);
    if (stop == end)
        return end;
    if (*stop == '"') {
        state_ = State::quote_in_quoted;
        return stop + 1;
    }
    const char* const next = line_end(stop, end);
    // A line break inside quotes belongs to the field and is kept as written, a CRLF with both
    // bytes.
    append(stop, next);
    return next;
}

void CsvFields::feed(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    special_.start(bytes);
    // An empty piece leaves after_cr_ set for the next one.
    if (after_cr_ && p < end) {
        // The LF of a CRLF that the end of the last piece split.
        after_cr_ = false;
        if (*p == '\n') {
            if (state_ == State::quoted)
                append(p, p + 1);
            ++p;
        }
    }
    while (p < end) {
        switch (state_) {
            case State::field_start:
                field_line_ = line_;
                if (*p == '"') {
                    state_ = State::quoted;
                    ++p;
                    continue;
                }
                state_ = State::unquoted;
                p = unquoted_fields(p, end);
                continue;
            case State::unquoted:
                p = unquoted_fields(p, end);
                continue;
            case State::quoted:
                p = quoted_field(p, end);
                continue;
            case State::quote_in_quoted:
                // The first quote was not appended, so "a""b" gives a"b. Any other byte is not
                // consumed here: unquoted_fields reads it next.
                if (*p == '"') {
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
    // At a field start in column 0 the text ended with a line end or was empty, and no record is
    // open. After "a;" column_ is 1, so the record still has to be ended.
    if (state_ != State::field_start || column_ > 0) {
        flush_field();
        end_record();
    }
}

}  // namespace yov
