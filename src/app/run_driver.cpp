#include "app/run_driver.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/part_entries.h"
#include "analysis/set_matching.h"
#include "analysis/skipped_rows.h"
#include "analysis/work_lists.h"
#include "report/pallet_report.h"
#include "workbook/column_detection.h"
#include "workbook/device_names.h"
#include "workbook/error.h"
#include "workbook/progress.h"
#include "workbook/stock_index.h"
#include "workbook/utf8_path.h"
#include "workbook/workbook_read_ahead.h"
#include "workbook/xlsx_reader.h"

namespace yov {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> kRequiredMainColumns{"pallet", "artikelnr", "rma_box"};
constexpr std::array<std::string_view, 2> kRequiredStockColumns{"artikelnr", "rma_box"};

// A path that cannot even be examined (no permission on a parent) counts as absent.
bool file_exists(const std::optional<std::string>& path) {
    if (!path || path->empty())
        return false;
#ifdef _WIN32
    // Windows reports a device name as a missing file; the reader refuses it as a device.
    if (is_windows_device_name(*path))
        return true;
#endif
    std::error_code ec;
    return fs::exists(path_from_utf8(*path), ec);
}

// The message of the failure being handled; called only inside a catch block.
std::string current_failure_message() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

template <std::size_t N>
std::string missing_columns(const ColumnMap& map, const std::array<std::string_view, N>& required) {
    std::string joined;
    for (std::string_view key : required) {
        if (map.contains(key))
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += key;
    }
    return joined;
}

std::string column_detection_message(const std::string& missing, const Table& table) {
    std::string message =
        "Could not detect required columns: " + missing + "\n\nCOLUMNS FOUND IN YOUR FILE:\n";
    for (std::size_t c = 0; c < table.headers.size(); ++c) {
        if (c > 0)
            message += '\n';
        message += "• " + table.headers[c];
    }
    message += "\n\nPlease check if your Excel file contains these columns.";
    return message;
}

// The progress of one stage, shown by the view under the stage's name; the view also tells
// whether the user asked for a stop. A stage starts with nothing done, so that the bar never
// shows the end of the stage before it while this one's first steps run.
class StageProgress final : public Progress {
  public:
    StageProgress(AnalysisView& view, std::string_view stage) : view_(view), stage_(stage) {
        view_.set_progress(stage_, 0, 0);
    }
    void advance(std::uint64_t done, std::uint64_t total) override {
        view_.set_progress(stage_, done, total);
    }
    bool stop_requested() const override { return view_.stop_requested(); }

  private:
    AnalysisView& view_;
    std::string_view stage_;
};

void show_status(AnalysisView& view, std::string_view text) {
    view.set_status(text, "warning");
    view.process_pending_events();
}

// Stock problems never stop a run: they are reported and the run goes on with an empty index.
// A chosen stock file that is gone is one of them: passed over, it would give a result without
// stock that nothing marks as such. read_ahead, when there is one, has been reading stock_file
// since the run started.
StockData load_stock(const std::optional<std::string>& stock_file, AnalysisView& view,
                     std::ostream& out, WorkbookReadAhead* read_ahead) {
    StockData stock_data;
    if (!stock_file || stock_file->empty())
        return stock_data;
    show_status(view, "📦 Loading stock pile data...");
    try {
        if (read_ahead == nullptr && !file_exists(stock_file))
            throw Error("Stock file not found: " + *stock_file);
        StageProgress progress(view, "Reading stock pile");
        Table stock_table = read_ahead != nullptr ? read_ahead->take(progress)
                                                  : read_excel_file(*stock_file, progress);
        const ColumnMap stock_column_map = detect_columns(stock_table, "stock", out);
        const std::string missing = missing_columns(stock_column_map, kRequiredStockColumns);
        if (!missing.empty()) {
            out << "Missing columns in stock file: " << missing << '\n';
            view.show_warning("Stock File Warning",
                              "Stock file is missing required columns: " + missing);
        } else {
            stock_data = load_stock_data(stock_table, stock_column_map, out, progress);
        }
    } catch (const Stopped&) {
        throw;
    } catch (...) {
        const std::string text = "Could not read stock file: " + current_failure_message();
        out << "Error: " << text << '\n';
        view.show_warning("Stock File Warning", text);
    }
    return stock_data;
}

void create_export_folder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path_from_utf8(path), ec);
    if (ec)
        throw Error("Cannot create export folder '" + path + "': " + ec.message());
}

std::string summary_message(const PartEntries& entries, std::size_t skipped_count,
                            const WorkLists& work_lists, const std::string& output_path) {
    std::array<std::size_t, 5> counts{};
    for (const part_entry& entry : entries)
        ++counts[static_cast<std::size_t>(entry.ColorCode)];
    auto count = [&](ColorValue c) { return std::to_string(counts[static_cast<std::size_t>(c)]); };
    return "✅ Analysis Completed Successfully!\n\n📊 Color-Coded Results:\n"
           "🟢 GREEN - Complete Sets (Same Pallet): " +
           count(ColorValue::GREEN) +
           "\n🟡 YELLOW - Complete Sets (Different Pallets): " + count(ColorValue::YELLOW) +
           "\n🟠 ORANGE - Completable with Stock: " + count(ColorValue::ORANGE) +
           "\n🔴 RED - Incomplete/Not Found: " + count(ColorValue::RED) +
           "\n⚪ WHITE - Single Parts (1/1): " + count(ColorValue::WHITE) +
           "\n\n📋 Total Parts Analyzed: " + std::to_string(entries.size()) +
           (skipped_count == 0 ? std::string()
                               : "\n⚠️ Rows not in the report (see sheet Skipped rows): " +
                                     std::to_string(skipped_count)) +
           (work_lists.moves.empty() ? std::string()
                                     : "\n🚚 Boxes to move (see sheet Moves): " +
                                           std::to_string(work_lists.moves.size())) +
           (work_lists.from_stock.empty()
                ? std::string()
                : "\n📦 Boxes to fetch from stock (see sheet From stock): " +
                      std::to_string(work_lists.from_stock.size())) +
           "\n\n📁 File saved to: " + output_path + "\n\nWould you like to open the export folder?";
}

// Why no report was written when no entry gives a report row: the rows left out, by reason.
std::string no_report_message(const PartEntries& entries,
                              const std::vector<SkippedRow>& skipped_rows) {
    std::string message = "Failed to create PalletView report";
    bool no_report_row = true;
    for (const part_entry& entry : entries)
        no_report_row = no_report_row && entry.Status == StatusValue::NEEDED_FROM_STOCK;
    if (no_report_row && !skipped_rows.empty())
        message += "\n\nRows not used, by reason: " + reason_counts(skipped_rows);
    return message;
}

void set_buttons(AnalysisView& view, bool enabled, std::string_view run_background) {
    view.set_button_enabled(RunButton::main_file_btn, enabled);
    view.set_button_enabled(RunButton::stock_file_btn, enabled);
    view.set_button_enabled(RunButton::run_btn, enabled);
    view.set_run_button_background(run_background);
}

// What a run carries from stage to stage. For a large inventory it is millions of
// allocations, whose freeing would keep a stopped run from ending for a tenth of a second or
// more; a stopped run leaves that to a thread of its own.
struct RunData {
    Table main_table;
    StockData stock_data;
    std::vector<SkippedRow> skipped_rows;
    WorkLists work_lists;
    PartEntries parts;
};

void free_in_background(std::unique_ptr<RunData> data) {
    try {
        std::thread([freed = std::move(data)] {}).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the data is freed here, as the lambda is destroyed.
    }
}

// Everything between disabling and re-enabling the buttons, on the selection taken when the
// run started: a front end may clear its own selection while the run goes on.
RunOutcome guarded_run(const AppState& state, AnalysisView& view, std::ostream& out,
                       std::ostream& err, RunData& data) {
    show_status(view, "⏳ Processing... Detecting column names...");
    std::optional<WorkbookReadAhead> stock_read;
    if (file_exists(state.stock_file))
        stock_read.emplace(*state.stock_file);
    StageProgress reading(view, "Reading main workbook");
    data.main_table = read_excel_file(*state.main_file, reading);
    Table& main_table = data.main_table;
    const ColumnMap column_map = detect_columns(main_table, "main", out);
    const std::string missing = missing_columns(column_map, kRequiredMainColumns);
    if (!missing.empty()) {
        view.set_status("❌ Analysis failed", "accent");
        view.show_error("Column Detection Failed", column_detection_message(missing, main_table));
        return {RunOutcome::Kind::column_detection, std::nullopt};
    }

    data.stock_data = load_stock(state.stock_file, view, out, stock_read ? &*stock_read : nullptr);
    const StockData& stock_data = data.stock_data;

    show_status(view, "🔍 Analyzing parts with set matching...");
    StageProgress matching(view, "Matching sets");
    std::vector<SkippedRow>& skipped_rows = data.skipped_rows;
    WorkLists& work_lists = data.work_lists;
    data.parts =
        analyze_parts(main_table, stock_data, column_map, matching, skipped_rows, work_lists);
    const PartEntries& all_parts_for_print = data.parts;
    // The entries, skipped rows and work lists hold what the report shows: the tables' memory
    // is given back before the report takes its own.
    data.main_table = Table();
    data.stock_data = StockData();
    create_export_folder(state.output_path);

    show_status(view, "📊 Generating PalletView report...");
    StageProgress writing(view, "Writing report");
    std::optional<std::string> report_path = create_pallet_report(
        all_parts_for_print, skipped_rows, work_lists, state.output_path, out, err, writing);
    if (!report_path || report_path->empty())
        throw Error(no_report_message(all_parts_for_print, skipped_rows));

    view.set_status("✅ Analysis completed successfully!", "success");
    if (view.ask_yes_no("Analysis Complete",
                        summary_message(all_parts_for_print, skipped_rows.size(), work_lists,
                                        state.output_path))) {
        // The report is written: a folder that does not open is worth a warning, not a
        // failed run.
        try {
            view.open_folder(state.output_path, *report_path);
        } catch (...) {
            view.show_warning(open_folder_warning, current_failure_message());
        }
    }
    return {RunOutcome::Kind::completed, std::move(report_path)};
}

}  // namespace

RunOutcome run_analysis(const AppState& selection, AnalysisView& view, std::ostream& out,
                        std::ostream& err) {
    const AppState state = selection;
    if (!state.main_file || state.main_file->empty()) {
        view.show_warning("No File Selected", "Please select at least the main inventory file.");
        return {RunOutcome::Kind::refused, std::nullopt};
    }
    if (!file_exists(state.main_file)) {
        view.show_error("File Not Found", "Main inventory file does not exist.");
        return {RunOutcome::Kind::refused, std::nullopt};
    }

    set_buttons(view, false, "bg_secondary");
    RunOutcome outcome{RunOutcome::Kind::failed, std::nullopt};
    auto data = std::make_unique<RunData>();
    try {
        outcome = guarded_run(state, view, out, err, *data);
    } catch (const Stopped&) {
        free_in_background(std::move(data));
        outcome = {RunOutcome::Kind::stopped, std::nullopt};
    } catch (...) {
        const std::string message = current_failure_message();
        // Out of memory, most often: the memory is given back before the dialog waits.
        data.reset();
        view.set_status("❌ Analysis failed", "accent");
        view.show_error("Analysis Failed", "Error during analysis:\n\n" + message);
    }
    set_buttons(view, true, "success");
    return outcome;
}

}  // namespace yov
