// Worksheet XML through the sheet tokenizer and through expat: the tokenizer must give the
// table (or the failure, or the sheet's refusal) that expat gives, or give up on the part.
// The same holds for the tokenizer reading the part in small pieces on two threads, which
// may also find the part not to be cut; where it gives up, one tokenizer must give up too (or
// meet the root of a sheet that is no worksheet first, as how far it checks the bytes ahead
// depends on how they come).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parallel_sheet_tokenizer.h"
#include "sheet_parser.h"
#include "sheet_tokenizer.h"
#include "workbook/cell_value.h"
#include "workbook/error.h"

namespace {

using namespace yov;

class BytesSource final : public ByteSource {
  public:
    BytesSource(const char* data, std::size_t size) : data_(data), size_(size) {}
    const std::string& name() const override { return name_; }
    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, size_ - read_);
        std::copy(data_ + read_, data_ + read_ + n, buffer);
        read_ += n;
        return n;
    }
    std::uint64_t bytes_read() const override { return read_; }
    std::uint64_t claimed_size() const override { return size_; }

  private:
    std::string name_ = "sheet.xml";
    const char* data_;
    std::size_t size_;
    std::size_t read_ = 0;
};

struct Context {
    SharedStrings strings;
    DateStyles styles{std::vector<bool>{false, true}};
    ReaderLimits limits;
    Context() {
        for (const char* s : {"zero", "one", "", "_x0041_"})
            strings.add(s);
        limits.xml_depth = 24;
        limits.table_cells = 4096;
        limits.merged_ranges = 64;
    }
};

// The sizes of the pieces the tokenizer is fed, drawn one by one from the input's first bytes
// and its size, so that over many inputs every boundary gets its turn, two or more in one
// construct among them. Every scale from 1 byte to 4096 (to 8 under 64 bytes) is as likely: a
// piece is some 300 bytes on average, and no size makes an input go a byte at a time throughout.
class PieceSizes {
  public:
    PieceSizes(const std::uint8_t* data, std::size_t size)
        : state_(size * 0x9E3779B97F4A7C15ULL), scales_(size < 64 ? 4 : 13) {
        for (std::size_t i = 0; i < std::min<std::size_t>(size, 8); ++i)
            state_ = (state_ ^ data[i]) * 0x100000001B3ULL;
    }
    std::size_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto bits = static_cast<std::uint32_t>(state_ >> 32);
        return 1 + (bits >> 4) % (std::uint32_t{1} << (bits % scales_));
    }

  private:
    std::uint64_t state_;
    std::uint32_t scales_;
};

std::string show(CellView value) {
    char number[64];
    switch (value.kind()) {
        case CellValue::Kind::empty:
            return "-";
        case CellValue::Kind::number:
            std::snprintf(number, sizeof number, "n:%a", value.as_number());
            return number;
        case CellValue::Kind::datetime:
            std::snprintf(number, sizeof number, "d:%a", value.as_datetime_serial());
            return number;
        case CellValue::Kind::text:
            return "t:" + std::string(value.as_text());
        case CellValue::Kind::boolean:
            return value.as_boolean() ? "b:1" : "b:0";
    }
    return "?";
}

std::string shown(SheetCells&& cells) {
    try {
        const Table table = std::move(cells).build("S", no_progress());
        std::string out =
            std::to_string(table.header_row_number) + "/" + std::to_string(table.first_column);
        for (const auto& header : table.headers)
            out.append("|h:").append(header);
        for (std::size_t r = 0; r < table.row_count(); ++r) {
            out.append("\n").append(std::to_string(table.row_numbers[r]));
            for (const CellView cell : table.row(r))
                out.append("|").append(show(cell));
        }
        return out;
    } catch (const Error& error) {
        return std::string("error: ") + error.what();
    }
}

std::string shown(SheetContent&& content) {
    return shown(std::move(content).take_cells());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Context context;
    const WorkbookContext workbook{context.strings, context.styles, size % 2 == 1};
    const auto* text = reinterpret_cast<const char*>(data);

    std::string expected;
    {
        SheetContent content(workbook, context.limits);
        BytesSource source(text, size);
        try {
            parse_sheet_with_expat(source, content, context.limits.xml_depth, no_progress());
            expected = shown(std::move(content));
        } catch (const Error& error) {
            expected = std::string("error: ") + error.what();
        } catch (const NotAWorksheet&) {
            expected = "not a worksheet";
        }
    }

    std::optional<std::string> got;
    {
        SheetContent content(workbook, context.limits);
        SheetTokenizer tokenizer(content, context.limits.xml_depth);
        PieceSizes pieces(data, size);
        try {
            bool going = true;
            for (std::size_t at = 0, piece = 0; going && at < size; at += piece) {
                piece = std::min(pieces.next(), size - at);
                going = tokenizer.feed(std::string_view(text + at, piece));
            }
            if (going && tokenizer.finish())
                got = shown(std::move(content));
        } catch (const NotAWorksheet&) {
            got = "not a worksheet";
        }
    }
    if (got && *got != expected) {
        std::fprintf(stderr, "fuzz_sheet_xml: the tokenizer read\n%s\nexpat read\n%s\n",
                     got->c_str(), expected.c_str());
        std::abort();
    }

    std::optional<std::string> in_pieces;
    bool pieces_gave_up = false;
    {
        ParallelSheetTokenizer tokenizer(workbook, context.limits, no_progress(), 1 + size % 61, 2);
        PieceSizes feeds(data, size);
        try {
            for (std::size_t at = 0, feed = 0; at < size; at += feed) {
                feed = std::min(feeds.next(), size - at);
                if (!tokenizer.feed(std::string_view(text + at, feed)))
                    break;
            }
            const PiecesOutcome outcome = tokenizer.finish();
            if (outcome == PiecesOutcome::cells)
                in_pieces = shown(std::move(tokenizer).take_cells());
            pieces_gave_up = outcome == PiecesOutcome::gave_up;
        } catch (const NotAWorksheet&) {
            in_pieces = "not a worksheet";
        }
    }
    if (in_pieces && *in_pieces != expected) {
        std::fprintf(stderr, "fuzz_sheet_xml: the tokenizer in pieces read\n%s\nexpat read\n%s\n",
                     in_pieces->c_str(), expected.c_str());
        std::abort();
    }
    if (pieces_gave_up && got && *got != "not a worksheet") {
        std::fprintf(stderr, "fuzz_sheet_xml: the tokenizer in pieces gave up, one read\n%s\n",
                     got->c_str());
        std::abort();
    }
    return 0;
}
