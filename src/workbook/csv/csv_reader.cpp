#include "csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "csv_fields.h"
#include "csv_stretches.h"
#include "csv_table.h"
#include "file_signature.h"
#include "inflate_pipe.h"
#include "reader_threads.h"
#include "text_encoding.h"
#include "workbook/error.h"
#include "workbook/utf8_path.h"

namespace yov {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Thrown by a pass that read the file as UTF-8 and met a byte that is no UTF-8.
struct NotUtf8 {};

// The file as a source of bytes, to be read from its start again for every pass.
class TextFile final : public ByteSource {
  public:
    explicit TextFile(const std::string& path) : path_(path), in_(open_for_reading(path)) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_from_utf8(path), ec);
        size_ = ec ? 0 : size;
    }

    const std::string& name() const override { return path_; }
    std::size_t read(char* buffer, std::size_t size) override {
        in_.read(buffer, static_cast<std::streamsize>(size));
        if (in_.bad())
            throw Error("Cannot read the file: " + path_);
        const auto got = static_cast<std::size_t>(in_.gcount());
        read_ += got;
        return got;
    }
    std::uint64_t bytes_read() const override { return read_; }
    std::uint64_t claimed_size() const override { return size_; }

    void rewind() {
        in_.clear();
        in_.seekg(0);
        if (!in_)
            throw Error("Cannot read the file: " + path_);
        read_ = 0;
    }

  private:
    std::string path_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
};

// The pieces of a file rewound to its start, with a leading byte order mark left out, and how
// far they reach into the file. Reading runs a few pieces ahead on a thread of its own while
// the pieces are taken apart, so the file is not to be touched otherwise meanwhile.
class FilePieces {
  public:
    explicit FilePieces(TextFile& file) : file_(file), pipe_(file) {}

    // The next piece; empty at the end.
    std::string_view next() {
        std::string_view piece = pipe_.next();
        const bool first = offset_ == 0;
        offset_ += piece.size();
        if (first && piece.starts_with(kByteOrderMark))
            piece.remove_prefix(kByteOrderMark.size());
        return piece;
    }

    std::uint64_t offset() const { return offset_; }
    // The file's size as far as is known: what it claimed, or what was read when more.
    std::uint64_t size() const { return std::max(file_.claimed_size(), offset_); }

  private:
    TextFile& file_;
    InflatePipe pipe_;
    std::uint64_t offset_ = 0;
};

// The most frequent of ";", "," and tab outside quotes in the first line that holds anything,
// ties going to the earlier of the three. When that line holds none of them, as a title line
// above the header may not, the next lines that hold anything decide, up to as many as may be
// tried as the header row; none in all of them: one column. The delimiter is not known yet, so a
// quote opens a quoted field at the start of a line or after any of the three.
std::optional<char> choose_delimiter(FilePieces& file) {
    constexpr std::array<char, 3> kCandidates = {';', ',', '\t'};
    constexpr int kLinesTried = 21;
    std::array<std::uint64_t, 3> counts{};
    int lines = 0;
    bool started = false;
    bool at_field_start = true;
    bool in_quotes = false;
    bool quote_in_quotes = false;
    // True once the delimiter is decided.
    const auto decided = [&](char c) {
        if (in_quotes) {
            if (!quote_in_quotes) {
                quote_in_quotes = c == '"';
                return false;
            }
            quote_in_quotes = false;
            if (c == '"')
                return false;
            in_quotes = false;
        }
        if (c == '\r' || c == '\n') {
            if (!started)
                return false;
            started = false;
            at_field_start = true;
            return counts != std::array<std::uint64_t, 3>{} || ++lines == kLinesTried;
        }
        started = true;
        if (c == '"' && at_field_start) {
            in_quotes = true;
            return false;
        }
        at_field_start = false;
        for (std::size_t i = 0; i < kCandidates.size(); ++i) {
            if (c == kCandidates[i]) {
                ++counts[i];
                at_field_start = true;
            }
        }
        return false;
    };
    for (std::string_view chunk = file.next(); !chunk.empty(); chunk = file.next()) {
        if (std::any_of(chunk.begin(), chunk.end(), decided))
            break;
    }
    std::optional<char> chosen;
    std::uint64_t best = 0;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
        if (counts[i] > best) {
            best = counts[i];
            chosen = kCandidates[i];
        }
    }
    return chosen;
}

Table read_pass(TextFile& text_file, const std::string& sheet_name, const ReaderLimits& limits,
                Progress& progress, std::optional<char> delimiter, TextEncoding encoding) {
    text_file.rewind();
    FilePieces file(text_file);
    // A field takes a few bytes of the file at the least; more cells than this grow the table.
    CsvTable table(limits, file.size() / 4, file.size());
    CsvFields fields(table, limits, delimiter, encoding);
    Utf8Validator utf8;
    for (std::string_view chunk = file.next(); !chunk.empty(); chunk = file.next()) {
        if (file.offset() > limits.streamed_part_bytes) {
            throw Error("The file is too large (more than " +
                        std::to_string(limits.streamed_part_bytes) + " bytes)");
        }
        if (std::memchr(chunk.data(), '\0', chunk.size()) != nullptr) {
            throw Error(
                "The file is no text file: it holds NUL bytes (UTF-16 text and binary files "
                "are not read; save the table as CSV in UTF-8)");
        }
        if (encoding == TextEncoding::utf8) {
            const bool ascii_before = utf8.ascii_only();
            if (!utf8.feed(chunk)) {
                // Pieces of ASCII alone read the same in Windows-1252: the fields go on from
                // here. Anything else read as UTF-8 is read again.
                if (!ascii_before)
                    throw NotUtf8{};
                encoding = TextEncoding::windows_1252;
                fields.read_as_windows_1252();
            }
        }
        fields.feed(chunk);
        report_progress(progress, file.offset(), file.size());
    }
    if (encoding == TextEncoding::utf8 && !utf8.complete())
        throw NotUtf8{};
    fields.finish();
    Table result = std::move(table).build(sheet_name);
    report_progress(progress, file.offset(), file.offset());
    return result;
}

}  // namespace

bool has_delimited_text_name(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string suffix = path.substr(path.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return suffix == ".csv" || suffix == ".txt";
}

Table read_csv_file(const std::string& path, const ReaderLimits& limits, Progress& progress) {
    // Below a few pieces, starting threads would cost more than they save.
    constexpr std::uint64_t kStretchedFrom = std::uint64_t{4} << 20;
    constexpr std::size_t kStretchBytes = std::size_t{96} << 10;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_from_utf8(path), ec);
    const unsigned threads = reader_threads();
    return read_csv_file(path, limits, progress,
                         !ec && size >= kStretchedFrom && threads > 1 ? kStretchBytes : 0, threads);
}

Table read_csv_file(const std::string& path, const ReaderLimits& limits, Progress& progress,
                    std::size_t stretch_bytes, unsigned threads) {
    TextFile file(path);
    const std::string sheet_name = path_to_utf8(path_from_utf8(path).filename());
    const std::optional<char> delimiter = [&] {
        FilePieces pieces(file);
        return choose_delimiter(pieces);
    }();
    if (stretch_bytes > 0) {
        file.rewind();
        std::optional<Table> table = read_csv_stretches(file, sheet_name, limits, progress,
                                                        delimiter, stretch_bytes, threads);
        if (table)
            return std::move(*table);
    }
    try {
        return read_pass(file, sheet_name, limits, progress, delimiter, TextEncoding::utf8);
    } catch (const NotUtf8&) {
        // Text that is no UTF-8 somewhere is Windows-1252 throughout: it is read again from
        // its start.
        return read_pass(file, sheet_name, limits, progress, delimiter, TextEncoding::windows_1252);
    }
}

}  // namespace yov
