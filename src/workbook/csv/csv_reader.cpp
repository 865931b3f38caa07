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
#include "csv_table.h"
#include "file_signature.h"
#include "text_encoding.h"
#include "workbook/error.h"
#include "workbook/utf8_path.h"

namespace yov {

namespace {

constexpr std::size_t kChunkBytes = 1 << 18;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Thrown by a pass that read the file as UTF-8 and met a byte that is no UTF-8.
struct NotUtf8 {};

class ChunkedFile {
  public:
    explicit ChunkedFile(const std::string& path)
        : path_(path), in_(open_for_reading(path)), buffer_(kChunkBytes) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_from_utf8(path), ec);
        size_ = ec ? 0 : size;
    }

    // The next piece of the file, with the leading byte order mark left out; empty at the end.
    std::string_view next() {
        in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        if (in_.bad())
            throw Error("Cannot read the file: " + path_);
        std::string_view chunk(buffer_.data(), static_cast<std::size_t>(in_.gcount()));
        if (offset_ == 0 && chunk.starts_with(kByteOrderMark))
            chunk.remove_prefix(kByteOrderMark.size());
        offset_ += static_cast<std::uint64_t>(in_.gcount());
        return chunk;
    }

    void rewind() {
        in_.clear();
        in_.seekg(0);
        if (!in_)
            throw Error("Cannot read the file: " + path_);
        offset_ = 0;
    }

    std::uint64_t offset() const { return offset_; }
    std::uint64_t size() const { return std::max(size_, offset_); }

  private:
    std::string path_;
    std::ifstream in_;
    std::vector<char> buffer_;
    std::uint64_t size_ = 0;
    std::uint64_t offset_ = 0;
};

// The most frequent of ";", "," and tab outside quotes in the first line that holds anything,
// ties going to the earlier of the three. When that line holds none of them, as a title line
// above the header may not, the next lines that hold anything decide, up to as many as may be
// tried as the header row; none in all of them: one column. The delimiter is not known yet, so a
// quote opens a quoted field at the start of a line or after any of the three.
std::optional<char> choose_delimiter(ChunkedFile& file) {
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

Table read_pass(ChunkedFile& file, const std::string& sheet_name, const ReaderLimits& limits,
                Progress& progress, std::optional<char> delimiter, TextEncoding encoding) {
    file.rewind();
    // A field takes a few bytes of the file at the least; more cells than this grow the table.
    CsvTable table(limits, file.size() / 4);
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
        if (encoding == TextEncoding::utf8 && !utf8.feed(chunk))
            throw NotUtf8{};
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
    ChunkedFile file(path);
    const std::string sheet_name = path_to_utf8(path_from_utf8(path).filename());
    const std::optional<char> delimiter = choose_delimiter(file);
    try {
        return read_pass(file, sheet_name, limits, progress, delimiter, TextEncoding::utf8);
    } catch (const NotUtf8&) {
        // Text that is no UTF-8 somewhere is Windows-1252 throughout: it is read again from
        // its start.
        return read_pass(file, sheet_name, limits, progress, delimiter, TextEncoding::windows_1252);
    }
}

}  // namespace yov
