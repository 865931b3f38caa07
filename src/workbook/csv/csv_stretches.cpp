#include "csv_stretches.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "cell_reference.h"
#include "csv_fields.h"
#include "csv_table.h"
#include "text_encoding.h"
#include "workbook/error.h"

namespace yov {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A stretch of the file and its fields: a later stretch in a table of its own, the first one
// in the table itself, which decides the header row.
struct Stretch {
    Stretch(std::unique_ptr<CsvTable> table, const ReaderLimits& limits,
            std::optional<char> delimiter, std::string_view bytes, bool last)
        : own(std::move(table)),
          table(own.get()),
          fields(*own, limits, delimiter, TextEncoding::utf8),
          bytes(bytes),
          last(last) {}
    Stretch(CsvTable& first, const ReaderLimits& limits, std::optional<char> delimiter,
            std::string_view bytes, bool last)
        : table(&first),
          fields(first, limits, delimiter, TextEncoding::utf8),
          bytes(bytes),
          last(last) {}

    // True when the fields are whole: the records end with the stretch (or the file) and the
    // header row is decided.
    bool closed() const {
        return parsed && (last || (fields.at_record_start() && table->has_header()));
    }

    std::unique_ptr<CsvTable> own;
    const CsvTable* table;
    CsvFields fields;
    std::string_view bytes;
    bool last;
    bool clean = false;   // no NUL byte, and UTF-8 throughout
    bool parsed = false;  // the bytes read without an error
    // Anything thrown but the errors that the serial read reports itself.
    std::exception_ptr failure;
};

// Feeds bytes to fields; the last stretch of the file ends its last record. Every other
// stretch ends at a cut, after which no LF follows a CR.
void feed(CsvFields& fields, std::string_view bytes, bool last) {
    fields.feed(bytes);
    if (last)
        fields.finish();
    else if (bytes.ends_with('\r'))
        fields.no_lf_follows();
}

void parse(Stretch& stretch) {
    try {
        Utf8Validator utf8;
        // A stretch begins and ends at a line end, so its UTF-8 sequences lie whole in it.
        stretch.clean = std::memchr(stretch.bytes.data(), '\0', stretch.bytes.size()) == nullptr &&
                        utf8.feed(stretch.bytes) && utf8.complete();
        if (!stretch.clean)
            return;
        feed(stretch.fields, stretch.bytes, stretch.last);
        stretch.parsed = true;
    } catch (const Error&) {
        // Where it matters, the serial read gives the error, with the file's own line numbers.
    } catch (...) {
        stretch.failure = std::current_exception();
    }
}

// Where bytes may be cut after a line end at or past from: after an LF, or after a CR that
// no LF follows. A CR at the very end waits for the next byte. The end when there is none.
std::size_t first_cut(std::string_view bytes, std::size_t from) {
    for (std::size_t at = bytes.find_first_of("\r\n", from); at != std::string_view::npos;
         at = bytes.find_first_of("\r\n", at + 1)) {
        if (bytes[at] == '\n')
            return at + 1;
        if (at + 1 < bytes.size() && bytes[at + 1] != '\n')
            return at + 1;
    }
    return bytes.size();
}

// The last place at or past from where bytes may be cut after a line end, as first_cut
// gives it; 0 when there is none.
std::size_t last_cut(std::string_view bytes, std::size_t from) {
    for (std::size_t at = bytes.size(); at > from; --at) {
        const char c = bytes[at - 1];
        if (c == '\n' || (c == '\r' && at < bytes.size()))
            return at;
    }
    return 0;
}

// Where the stretches of bytes end: after the first line end at or past every stretch_bytes,
// the last one taking the rest, at most count of them.
std::vector<std::size_t> stretch_ends(std::string_view bytes, std::size_t stretch_bytes,
                                      unsigned count) {
    std::vector<std::size_t> ends;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.size();
        if (ends.size() + 1 < count && bytes.size() - start > stretch_bytes)
            end = first_cut(bytes, start + stretch_bytes - 1);
        ends.push_back(end);
        start = end;
    }
    return ends;
}

// True when the fields in bytes are short enough, on average, for stretches to pay: long
// fields are copied at memory speed by the serial read, and the stretches would only add the
// copy that joins them.
bool fields_short(std::string_view bytes, std::optional<char> delimiter) {
    constexpr std::size_t kLongFieldBytes = 16;
    const char separator = delimiter.value_or('\n');
    std::size_t fields = 1;
    for (const char c : bytes)
        fields += c == separator || c == '\n' || c == '\r' ? 1 : 0;
    return bytes.size() / fields <= kLongFieldBytes;
}

class StretchReader {
  public:
    StretchReader(const ReaderLimits& limits, std::optional<char> delimiter,
                  std::uint64_t file_size, std::size_t stretch_bytes, unsigned threads)
        : limits_(limits),
          delimiter_(delimiter),
          stretch_bytes_(stretch_bytes),
          threads_(threads),
          table_(limits, file_size / 4, file_size) {}

    // Starts parsing a round of stretches that ends at a line end, or at the end of the file
    // when last, and joins the round before to the table meanwhile. The bytes of the round
    // before are not to change until this returns. False when the result is not sure.
    bool round(std::string_view bytes, bool last) {
        const std::vector<std::size_t> ends = stretch_ends(bytes, stretch_bytes_, threads_);
        std::vector<std::unique_ptr<Stretch>> stretches;
        std::size_t start = 0;
        for (const std::size_t end : ends) {
            const std::string_view piece = bytes.substr(start, end - start);
            const bool ends_file = last && end == bytes.size();
            start = end;
            if (!started_) {
                started_ = true;
                stretches.push_back(
                    std::make_unique<Stretch>(table_, limits_, delimiter_, piece, ends_file));
            } else {
                stretches.push_back(std::make_unique<Stretch>(table_for(piece.size()), limits_,
                                                              delimiter_, piece, ends_file));
            }
        }
        std::vector<std::thread> workers;
        for (const auto& stretch : stretches)
            workers.emplace_back([&stretch] { parse(*stretch); });
        bool sure = false;
        std::exception_ptr failure;
        try {
            sure = join_pending();
        } catch (...) {
            // The workers are waited for first: they parse into this round's stretches.
            failure = std::current_exception();
        }
        for (std::thread& worker : workers)
            worker.join();
        if (failure)
            std::rethrow_exception(failure);
        pending_ = std::move(stretches);
        return sure;
    }

    // Joins the last round to the table. False when the result is not sure.
    bool finish() {
        if (!join_pending())
            return false;
        if (open_) {
            // The file ended with a line end inside a record, which the last stretch began
            // after.
            try {
                open_->fields.finish();
            } catch (const Error&) {
                return false;
            }
            open_->last = true;
            if (!close(*open_))
                return false;
            open_.reset();
        }
        return true;
    }

    Table build(const std::string& sheet_name) && { return std::move(table_).build(sheet_name); }

  private:
    const ReaderLimits& limits_;
    std::optional<char> delimiter_;
    std::size_t stretch_bytes_;
    unsigned threads_;
    CsvTable table_;
    bool join_pending() {
        std::vector<std::unique_ptr<Stretch>> stretches = std::move(pending_);
        for (const auto& stretch : stretches) {
            if (stretch->failure)
                std::rethrow_exception(stretch->failure);
        }
        for (auto& stretch : stretches) {
            if (!stretch->clean)
                return false;
            if (open_) {
                // The stretch before ended inside a record, so this one began in the wrong
                // place: its bytes go on where that one stopped.
                try {
                    feed(open_->fields, stretch->bytes, stretch->last);
                } catch (const Error&) {
                    return false;
                }
                open_->last = stretch->last;
                spare_.push_back(std::move(stretch->own));
                stretch = std::move(open_);
            }
            if (!stretch->parsed)
                return false;
            if (!stretch->closed())
                open_ = std::move(stretch);
            else if (!close(*stretch))
                return false;
        }
        return true;
    }

    // Joins a closed stretch to the table; false when the joined table would pass a limit.
    bool close(Stretch& stretch) {
        records_ += stretch.fields.records();
        if (records_ > kMaxSheetRows)
            return false;
        if (stretch.own) {
            if (!table_.append(*stretch.own, static_cast<std::uint32_t>(line_base_)))
                return false;
            spare_.push_back(std::move(stretch.own));
        }
        line_base_ += stretch.fields.lines();
        return true;
    }

    // A table for a later stretch of size bytes: one joined before, whose pages are written
    // already, where there is one.
    std::unique_ptr<CsvTable> table_for(std::size_t size) {
        if (spare_.empty()) {
            return std::make_unique<CsvTable>(limits_, size / 4, size, CsvTable::FirstRecord::data);
        }
        std::unique_ptr<CsvTable> table = std::move(spare_.back());
        spare_.pop_back();
        table->clear_stretch();
        return table;
    }

    bool started_ = false;
    std::vector<std::unique_ptr<CsvTable>> spare_;
    // The round parsed last, still to be joined.
    std::vector<std::unique_ptr<Stretch>> pending_;
    // A stretch whose last record goes on in the next one.
    std::unique_ptr<Stretch> open_;
    std::uint64_t line_base_ = 0;
    std::uint64_t records_ = 0;
};

}  // namespace

std::optional<Table> read_csv_stretches(ByteSource& file, const std::string& sheet_name,
                                        const ReaderLimits& limits, Progress& progress,
                                        std::optional<char> delimiter, std::size_t stretch_bytes,
                                        unsigned threads) {
    const std::uint64_t claimed = file.claimed_size();
    StretchReader reader(limits, delimiter, claimed, stretch_bytes, threads);
    const std::size_t round_bytes = std::max<std::size_t>(stretch_bytes * threads, 4);
    // A round is read into one buffer while the round before, in the other, is joined.
    std::array<std::string, 2> buffers;
    std::size_t current = 0;
    std::size_t held = 0;
    bool first = true;
    bool started = false;
    for (;;) {
        std::string& buffer = buffers[current];
        buffer.resize(held + round_bytes);
        const std::size_t got = file.read(buffer.data() + held, round_bytes);
        if (file.bytes_read() > limits.streamed_part_bytes)
            return std::nullopt;
        std::string_view bytes(buffer.data(), held + got);
        if (first) {
            first = false;
            if (bytes.starts_with(kByteOrderMark)) {
                buffer.erase(0, kByteOrderMark.size());
                bytes.remove_suffix(kByteOrderMark.size());
            }
        }
        const bool last = got == 0;
        // The bytes held hold no line end but perhaps a CR at their end, so only the new
        // bytes are searched, and the file is searched once in all.
        const std::size_t cut = last ? bytes.size() : last_cut(bytes, held > 0 ? held - 1 : 0);
        if (cut > 0 || last) {
            if (!started && !fields_short(bytes.substr(0, cut), delimiter))
                return std::nullopt;
            started = true;
            if (!reader.round(bytes.substr(0, cut), last))
                return std::nullopt;
        }
        report_progress(progress, file.bytes_read(), std::max(claimed, file.bytes_read()));
        if (last)
            break;
        if (cut == 0) {
            // No line end yet: the line grows in the same buffer.
            held = bytes.size();
            continue;
        }
        current = 1 - current;
        buffers[current].assign(bytes.substr(cut));
        held = bytes.size() - cut;
    }
    if (!reader.finish())
        return std::nullopt;
    return std::move(reader).build(sheet_name);
}

}  // namespace yov
