// yov-bench-generate: writes the inventories (and stock piles) that the benchmarks read.

#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_writer.h"
#include "inventory_columns.h"
#include "inventory_mix.h"
#include "sheet_writer.h"
#include "worst_inputs.h"

namespace {

constexpr const char* kUsage =
    "usage: yov-bench-generate [options] OUT.xlsx\n"
    "  An OUT (or stock FILE) named *.csv gets the same rows as a semicolon-separated\n"
    "  export, every value as text (mix mode only).\n"
    "  --rows N          inventory rows (default 1000000; at most 1048575)\n"
    "  --inline          inline strings (libxlsxwriter constant-memory mode) in place of\n"
    "                    shared strings\n"
    "  --seed S          (default 1)\n"
    "  --stock FILE      also write the matching stock pile (mix mode only)\n"
    "  --stock-rows M    stock pile rows (default 100000)\n"
    "  --mode MODE       mix (default), one-article, many-pallets, long-texts, long-notes,\n"
    "                    many-articles\n"
    "  --pallets P       pallets of the worst-case modes (default 10000)\n"
    "  --text-length L   characters per cell of long-texts (default 30000)\n";

// Gives a value only when the whole text is a number that fits T: "12x" stops before the end,
// while an empty text or an overflow sets the error code.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The match is case-sensitive, so OUT.CSV is written as a workbook.
bool is_csv_name(std::string_view path) {
    return path.ends_with(".csv");
}

// The sheet name and storage matter only for a workbook; a CSV file takes just the path and
// headers.
std::unique_ptr<yov::bench::RowWriter> table_writer(const std::string& path,
                                                    const std::string& sheet_name,
                                                    const std::vector<std::string>& headers,
                                                    yov::bench::string_storage storage) {
    if (is_csv_name(path))
        return std::make_unique<yov::bench::CsvWriter>(path, headers);
    return std::make_unique<yov::bench::SheetWriter>(path, sheet_name, headers, storage, false);
}

// The options of both kinds of run are filled side by side, because --mode may come after the
// options that depend on it.
struct Arguments {
    std::string out;
    std::string stock;
    std::string mode = "mix";
    bool inline_strings = false;
    yov::bench::MixOptions mix;
    yov::bench::WorstOptions worst;
};

// Gives nothing on a bad command line, and main() then prints the usage. Options and the one
// output path may come in any order, and a repeated option overwrites the earlier value.
std::optional<Arguments> parse_arguments(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--inline") {
            args.inline_strings = true;
            continue;
        }
        if (arg.starts_with("--")) {
            if (i + 1 >= argc)
                return std::nullopt;
            // The next argument is taken as the value whatever it looks like, so "--stock
            // --inline" names a stock file "--inline".
            const std::string_view value = argv[++i];
            // Parsed before the option is known. The branches for --stock and --mode come ahead of
            // the number check because their values are text; every later branch can rely on a
            // number of at most 32 bits, which keeps the casts below lossless.
            std::optional<std::uint64_t> number = parse_number<std::uint64_t>(value);
            if (arg == "--stock") {
                args.stock = value;
            } else if (arg == "--mode") {
                args.mode = value;
            } else if (!number || *number > 0xFFFFFFFFu) {
                return std::nullopt;
            } else if (arg == "--rows") {
                // An xlsx sheet has 1048576 rows and the header takes one of them.
                if (*number > 1048575)
                    return std::nullopt;
                args.mix.rows = args.worst.rows = static_cast<std::uint32_t>(*number);
            } else if (arg == "--seed") {
                args.mix.seed = args.worst.seed = *number;
            } else if (arg == "--stock-rows") {
                if (*number > 1048575)
                    return std::nullopt;
                args.mix.stock_rows = static_cast<std::uint32_t>(*number);
            } else if (arg == "--pallets") {
                args.worst.pallets = static_cast<std::uint32_t>(*number);
            } else if (arg == "--text-length") {
                // 32767 characters is the most that an Excel cell holds.
                if (*number > 32767)
                    return std::nullopt;
                args.worst.text_length = static_cast<std::uint32_t>(*number);
            } else {
                return std::nullopt;
            }
            continue;
        }
        // A second output path is refused rather than replacing the first.
        if (!args.out.empty())
            return std::nullopt;
        args.out = arg;
    }
    if (args.out.empty())
        return std::nullopt;
    return args;
}

}  // namespace

// Exit code 2 means a bad command line, 1 a failure while generating, 0 success.
int main(int argc, char** argv) {
    using namespace yov::bench;
    const std::optional<Arguments> args = parse_arguments(argc, argv);
    if (!args) {
        std::cerr << kUsage;
        return 2;
    }
    const string_storage storage =
        args->inline_strings ? string_storage::inline_strings : string_storage::shared;
    try {
        if (args->mode == "mix") {
            const auto inventory = table_writer(args->out, "Inventory", kInventoryHeaders, storage);
            // Stays null without --stock, which tells write_mix() to skip the stock pile.
            std::unique_ptr<RowWriter> stock;
            if (!args->stock.empty())
                stock = table_writer(args->stock, "Stock", kStockHeaders, storage);
            write_mix(args->mix, *inventory, stock.get());
            // Closed explicitly because close() throws when the file cannot be finished, whereas
            // the writers' destructors drop that error.
            inventory->close();
            if (stock)
                stock->close();
            return 0;
        }
        const std::optional<worst_mode> mode = worst_mode_named(args->mode);
        // The worst-case modes have neither a stock pile nor a CSV form, so either request is
        // refused before a file is created.
        if (!mode || !args->stock.empty() || is_csv_name(args->out)) {
            std::cerr << kUsage;
            return 2;
        }
        WorstOptions worst = args->worst;
        worst.mode = *mode;
        // Long texts make sheet parts past the 4 GB that a zip without its 64-bit extension holds.
        SheetWriter inventory(args->out, "Inventory", kInventoryHeaders, storage,
                              *mode == worst_mode::long_texts);
        write_worst(worst, inventory);
        inventory.close();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "yov-bench-generate: " << e.what() << "\n";
        return 1;
    }
}
