// yov-bench-report-floor: the floors of the report stage for one run's report: formatting the
// sheet XML alone, and single-threaded zlib level 6 over that XML, with the writer's thread
// count; the report stage cannot go below format + zlib / threads. Also the times of the report
// rows build and of measuring the columns, the steps before the sheet XML.

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "analysis/set_matching.h"
#include "pallet_view_sheet.h"
#include "parallel_deflate.h"
#include "report_rows.h"
#include "sheet_xml.h"
#include "workbook/column_detection.h"
#include "workbook/stock_index.h"
#include "workbook/xlsx_reader.h"
#include "xlsx_writer/workbook_writer.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Formats the sheet's XML into sink; gives the seconds it took.
double format(const yov::WorkbookSheet& sheet, const yov::XmlSink& sink) {
    // The style table and progress counter are new for each call, so the plain pass and the
    // compressing pass start from the same state and their times can be compared.
    yov::StyleTable styles;
    std::uint64_t done = 0;
    const auto start = std::chrono::steady_clock::now();
    yov::write_sheet_xml(sheet, true, styles, sink, yov::no_progress(), done, sheet.rows->size());
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    std::string main_path;
    std::string stock_path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A --stock without a value fails this test and, as it starts with "--", ends in the usage
        // message below.
        if (arg == "--stock" && i + 1 < argc) {
            stock_path = argv[++i];
        } else if (main_path.empty() && !arg.starts_with("--")) {
            main_path = arg;
        } else {
            std::cerr << "usage: yov-bench-report-floor MAIN.xlsx [--stock STOCK.xlsx]\n";
            return 2;
        }
    }
    if (main_path.empty()) {
        std::cerr << "usage: yov-bench-report-floor MAIN.xlsx [--stock STOCK.xlsx]\n";
        return 2;
    }
    try {
        // Takes the messages of column detection and stock loading, which are never printed, so
        // the output holds only the figures.
        std::ostringstream diagnostics;
        const yov::Table main_table = yov::read_excel_file(main_path);
        const yov::ColumnMap column_map = yov::detect_column_names(main_table, "main", diagnostics);
        // Without --stock this stays as constructed, and the analysis runs on it all the same.
        yov::StockData stock_data;
        if (!stock_path.empty()) {
            const yov::Table stock_table = yov::read_excel_file(stock_path);
            const yov::ColumnMap stock_map =
                yov::detect_column_names(stock_table, "stock", diagnostics);
            stock_data = yov::load_stock_data(stock_table, stock_map, diagnostics);
        }
        // Reading and analysis are done before the first clock starts and count in none of the
        // figures.
        const auto entries = yov::analyze_parts(main_table, stock_data, column_map);
        auto start = std::chrono::steady_clock::now();
        const yov::ReportRows rows(entries);
        const double building = seconds_since(start);
        start = std::chrono::steady_clock::now();
        const yov::PalletViewSheet pallet_view(rows, yov::no_progress(),
                                               yov::ParallelDeflate::default_threads());
        const double measuring = seconds_since(start);
        const yov::WorkbookSheet& sheet = pallet_view.sheet();

        std::uint64_t bytes = 0;
        // The first pass only adds up sizes, so its time is that of formatting alone.
        const double formatting = format(sheet, [&](std::string& xml) { bytes += xml.size(); });

        z_stream stream{};
        // Negative window bits give a raw deflate stream without zlib's header and checksum, the
        // form that zip entries hold.
        deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string out(1 << 20, '\0');
        std::uint64_t compressed = 0;
        // Compresses one piece and keeps only the size of the result; the 1 MiB buffer is
        // overwritten each round. A full buffer means zlib may hold more output, so the loop goes
        // on until some space is left: 2.5 MiB of output takes three rounds.
        const auto deflate_piece = [&](std::string& xml, int flush) {
            stream.next_in = reinterpret_cast<Bytef*>(xml.data());
            stream.avail_in = static_cast<uInt>(xml.size());
            do {
                stream.next_out = reinterpret_cast<Bytef*>(out.data());
                stream.avail_out = static_cast<uInt>(out.size());
                deflate(&stream, flush);
                compressed += out.size() - stream.avail_out;
            } while (stream.avail_out == 0);
        };
        // The second pass formats the same sheet again with zlib in the sink, so its time covers
        // both, and the formatting time is subtracted below. Z_NO_FLUSH lets zlib carry its state
        // from piece to piece, as one continuous stream.
        const double with_zlib =
            format(sheet, [&](std::string& xml) { deflate_piece(xml, Z_NO_FLUSH); });
        std::string none;
        // An empty last piece makes zlib give out what it still holds; without it the compressed
        // size would come out too small.
        deflate_piece(none, Z_FINISH);
        deflateEnd(&stream);

        const unsigned threads = yov::ParallelDeflate::default_threads();
        // Timing noise can make the second pass the faster one on a small sheet; the difference is
        // then taken as zero.
        const double zlib = std::max(0.0, with_zlib - formatting);
        std::printf("rows %zu\nxml_bytes %llu\ndeflated_bytes %llu\n", rows.size(),
                    static_cast<unsigned long long>(bytes),
                    static_cast<unsigned long long>(compressed));
        std::printf("rows_build %.3f\nmeasure %.3f\n", building, measuring);
        // The floor spreads only the compression over the threads: 2 s of formatting and 12 s of
        // zlib on 8 threads give 2 + 12 / 8 = 3.5 s.
        std::printf("format %.3f\nzlib6_one_thread %.3f\nthreads %u\nfloor %.3f\n", formatting,
                    zlib, threads, formatting + zlib / threads);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "yov-bench-report-floor: " << e.what() << "\n";
        return 1;
    }
}
