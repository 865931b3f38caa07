#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "app/analysis_view.h"

namespace yov::bench {

// The stages of one run as the stop benchmark tells them apart.
enum class RunStage {
    read_main,
    detect,
    read_stock,
    load_stock,
    analyze,
    rows_build,
    writing,
    file_move,
    finished,
};
inline constexpr std::size_t kRunStages = 9;
const char* stage_name(RunStage stage);

// What the run showed or printed: a status line, a stage's progress, a diagnostic line.
struct RunEvent {
    enum class Kind { status, progress, line };
    double seconds = 0;  // since the run started
    Kind kind = Kind::status;
    std::string text;  // the status text, the progress stage or the printed line
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

// The report stage's progress values where its rows build and its writing end, taken from a
// run that was not stopped, so that the events of any run can be placed in a stage.
struct StageBounds {
    std::uint64_t rows_built = 0;
    std::uint64_t report_done = 0;

    static StageBounds of(const std::vector<RunEvent>& whole_run);
};

// The stage a run is in after the first `count` of its events.
RunStage stage_after(const std::vector<RunEvent>& events, std::size_t count,
                     const StageBounds& bounds);

// Places events one by one in the stage they show the run in.
class StageTracker {
  public:
    explicit StageTracker(const StageBounds& bounds) : bounds_(bounds) {}
    RunStage step(const RunEvent& event);

  private:
    StageBounds bounds_;
    RunStage stage_ = RunStage::read_main;
};

// Where each stage of a whole run begins (seconds since the start; -1 when it never came),
// the progress bar shown then, and the first progress the stage reported itself.
struct StageStart {
    double seconds = -1;
    std::string bar_stage;
    double bar_fraction = 0;
    double first_fraction = -1;  // -1 when the stage reported no progress
    double first_after = 0;      // seconds from the stage's start to that report
};
std::array<StageStart, kRunStages> stage_starts(const std::vector<RunEvent>& whole_run,
                                                const StageBounds& bounds);

// Per stage of a whole run that ended at `end`, the longest a stop asked for during the stage
// waited for the run's next look for one, and when that stop would have been asked for (-1
// when the stage came after the run's last look).
struct CheckWait {
    double seconds = 0;
    double from = -1;
};
std::array<CheckWait, kRunStages> check_waits(const std::array<StageStart, kRunStages>& starts,
                                              double end, const std::vector<double>& checks);

// Per progress stage of a run, the times its fraction went down.
std::vector<std::pair<std::string, int>> progress_drops(const std::vector<RunEvent>& events);

// A view that answers every dialog at once (no to the summary), records every status,
// progress call and line printed to out() with its time, and stops the run once asked; with a
// stop stage, it asks for the stop itself the moment the run enters that stage.
class TimelineView final : public AnalysisView {
  public:
    explicit TimelineView(const StageBounds& bounds = {},
                          std::optional<RunStage> stop_stage = std::nullopt);

    void set_status(std::string_view text, std::string_view color_key) override;
    void set_button_enabled(RunButton, bool) override {}
    void set_run_button_background(std::string_view) override {}
    void process_pending_events() override {}
    void show_warning(std::string_view, std::string_view) override {}
    void show_error(std::string_view, std::string_view) override {}
    bool ask_yes_no(std::string_view, std::string_view) override { return false; }
    void open_folder(const std::string&, const std::string&) override {}
    void set_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) override;
    bool stop_requested() const override;

    // The stream to give the run as its diagnostics.
    std::ostream& out() { return out_; }
    // Seconds since the view was made.
    double now() const;
    // Asks for the stop; gives the moment it was asked.
    double request_stop();
    // When the run entered stage, -1 while it has not.
    double entered(RunStage stage) const;
    // The first moment the run saw the stop, -1 while it has not.
    double stop_seen() const { return seen_.load(); }
    // The events recorded so far, and the moments the run looked for a stop; call once the run
    // has ended.
    const std::vector<RunEvent>& events() const { return events_; }
    const std::vector<double>& checks() const { return checks_; }

  private:
    class Lines final : public std::streambuf {
      public:
        explicit Lines(TimelineView& view) : view_(view) {}
        int overflow(int c) override;

      private:
        TimelineView& view_;
        std::string line_;
    };

    void record(RunEvent event);

    std::int64_t start_ns_;
    StageTracker tracker_;
    std::optional<RunStage> stop_stage_;
    std::array<std::atomic<double>, kRunStages> entered_;
    std::atomic<bool> stop_{false};
    mutable std::atomic<double> seen_{-1};
    mutable std::mutex mutex_;
    std::vector<RunEvent> events_;
    mutable std::vector<double> checks_;
    Lines lines_{*this};
    std::ostream out_{&lines_};
};

}  // namespace yov::bench
