/*
 * Turns a run's status texts, output lines and progress reports into a timeline of stages, and
 * measures how soon a stop would be noticed. StageBounds::of needs the events of a whole run, and
 * its limits let a StageTracker split the report's progress into stages event by event.
 * stage_starts and check_waits work afterwards on recorded events and look times. TimelineView
 * tracks a run live: its setters and Lines feed record, which may raise the stop that
 * stop_requested reports.
 */
#include "run_timeline.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace yov::bench {

namespace {

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A total of 0 counts as nothing done, and done is capped at the total, so 12 of 10 gives 1.0.
double fraction(const RunEvent& event) {
    return event.total == 0 ? 0.0
                            : static_cast<double>(std::min(event.done, event.total)) /
                                  static_cast<double>(event.total);
}

bool is_report_progress(const RunEvent& event) {
    return event.kind == RunEvent::Kind::progress && event.text == "Writing report";
}

}  // namespace

// The names are indexed by the enum's value, so their order must follow RunStage.
const char* stage_name(RunStage stage) {
    static constexpr std::array<const char*, kRunStages> names{
        "read main",  "detect",  "read stock", "load stock", "analyze",
        "rows build", "writing", "file move",  "finished"};
    return names[static_cast<std::size_t>(stage)];
}

// Reports of 50/300, 100/300, 120/240 and 240/240 give rows_built 100 and report_done 240. Had the
// total stayed 300, rows_built would be 300 / 3 = 100.
StageBounds StageBounds::of(const std::vector<RunEvent>& whole_run) {
    StageBounds bounds;
    std::uint64_t first_total = 0;
    bool total_changed = false;
    for (const RunEvent& event : whole_run) {
        if (!is_report_progress(event) || event.total == 0)
            continue;
        if (first_total == 0)
            first_total = event.total;
        // The rows build reports against a total assumed before the rows are known; its last
        // report is the last one against that total.
        if (event.total != first_total)
            total_changed = true;
        else if (!total_changed)
            bounds.rows_built = std::max(bounds.rows_built, event.done);
        bounds.report_done = std::max(bounds.report_done, event.done);
    }
    // Without skipped rows or boxes from stock the build is the first third of the stage.
    if (!total_changed)
        bounds.rows_built = first_total / 3;
    return bounds;
}

// An event that matches nothing leaves the stage as it was, so events must be fed in the order of
// the run.
RunStage StageTracker::step(const RunEvent& event) {
    const std::string_view text = event.text;
    switch (event.kind) {
        case RunEvent::Kind::status:
            if (text.starts_with("⏳"))
                stage_ = RunStage::read_main;
            else if (text.starts_with("📦"))
                stage_ = RunStage::read_stock;
            else if (text.starts_with("🔍"))
                stage_ = RunStage::analyze;
            else if (text.starts_with("📊"))
                stage_ = RunStage::rows_build;
            else if (text.starts_with("✅"))
                stage_ = RunStage::finished;
            break;
        case RunEvent::Kind::line:
            // Column detection lists the columns first.
            if (text.starts_with("Available columns in main"))
                stage_ = RunStage::detect;
            else if (text.starts_with("Available columns in stock"))
                stage_ = RunStage::load_stock;
            break;
        case RunEvent::Kind::progress:
            if (text != "Writing report" || stage_ == RunStage::finished)
                break;
            // With rows_built 100 and report_done 240, done 99 is still the rows build, 100 is
            // already writing and 240 is the file move.
            if (event.total == 0 || event.done < bounds_.rows_built)
                stage_ = RunStage::rows_build;
            else if (event.done < bounds_.report_done)
                stage_ = RunStage::writing;
            else
                stage_ = RunStage::file_move;
            break;
    }
    return stage_;
}

RunStage stage_after(const std::vector<RunEvent>& events, std::size_t count,
                     const StageBounds& bounds) {
    StageTracker tracker(bounds);
    RunStage stage = RunStage::read_main;
    for (std::size_t i = 0; i < count && i < events.size(); ++i)
        stage = tracker.step(events[i]);
    return stage;
}

// A negative start marks a stage not reached so far. Only the first entry sets the time, so a
// return to a stage does not move it.
std::array<StageStart, kRunStages> stage_starts(const std::vector<RunEvent>& whole_run,
                                                const StageBounds& bounds) {
    std::array<StageStart, kRunStages> starts{};
    starts[0].seconds = 0;
    StageTracker tracker(bounds);
    RunStage current = RunStage::read_main;
    const RunEvent* bar = nullptr;
    for (const RunEvent& event : whole_run) {
        const RunStage stage = tracker.step(event);
        // Set before the stage change is handled, so a progress event that itself opens a stage is
        // the bar recorded for it.
        if (event.kind == RunEvent::Kind::progress)
            bar = &event;
        StageStart& start = starts[static_cast<std::size_t>(stage)];
        if (stage != current && start.seconds < 0) {
            start.seconds = event.seconds;
            if (bar != nullptr) {
                start.bar_stage = bar->text;
                start.bar_fraction = fraction(*bar);
            }
        }
        if (event.kind == RunEvent::Kind::progress && start.first_fraction < 0) {
            start.first_fraction = fraction(event);
            start.first_after = event.seconds - std::max(0.0, start.seconds);
        }
        current = stage;
    }
    return starts;
}

// For a stage from 2 s to 5 s and looks at 1, 3, 4 and 9 s, the waits are 1, 1 and 5 s, so the
// result is 5 s, asked at 4 s. The look that ends a wait may lie beyond the stage.
std::array<CheckWait, kRunStages> check_waits(const std::array<StageStart, kRunStages>& starts,
                                              double end, const std::vector<double>& checks) {
    // Looks from threads of their own may come in a little out of order.
    std::vector<double> looks = checks;
    std::sort(looks.begin(), looks.end());
    std::array<CheckWait, kRunStages> waits{};
    for (std::size_t s = 0; s < kRunStages; ++s) {
        if (starts[s].seconds < 0)
            continue;
        double stage_end = end;
        for (std::size_t n = s + 1; n < kRunStages; ++n) {
            if (starts[n].seconds >= 0) {
                stage_end = starts[n].seconds;
                break;
            }
        }
        // The worst moment is the stage's start or just after a look inside it. After the
        // run's last look a stop is too late: the run completes.
        double asked = starts[s].seconds;
        auto next = std::upper_bound(looks.begin(), looks.end(), asked);
        while (next != looks.end() && asked < stage_end) {
            if (*next - asked > waits[s].seconds)
                waits[s] = {*next - asked, asked};
            asked = *next;
            next = std::upper_bound(next, looks.end(), asked);
        }
    }
    return waits;
}

// Each report is compared with the one before it under the same text, not with the peak: 0.5, 0.2,
// 0.3 counts one drop. Texts that never drop are listed too, with 0.
std::vector<std::pair<std::string, int>> progress_drops(const std::vector<RunEvent>& events) {
    std::map<std::string, double> last;
    std::vector<std::pair<std::string, int>> drops;
    for (const RunEvent& event : events) {
        if (event.kind != RunEvent::Kind::progress)
            continue;
        auto it = std::find_if(drops.begin(), drops.end(),
                               [&](const auto& d) { return d.first == event.text; });
        if (it == drops.end()) {
            drops.emplace_back(event.text, 0);
            it = drops.end() - 1;
        }
        const double now = fraction(event);
        const auto previous = last.find(event.text);
        if (previous != last.end() && now < previous->second)
            ++it->second;
        last[event.text] = now;
    }
    return drops;
}

TimelineView::TimelineView(const StageBounds& bounds, std::optional<RunStage> stop_stage)
    : start_ns_(steady_ns()), tracker_(bounds), stop_stage_(stop_stage) {
    // No real time is negative, so -1 can stand for a stage not entered.
    for (auto& at : entered_)
        at = -1;
}

double TimelineView::entered(RunStage stage) const {
    return entered_[static_cast<std::size_t>(stage)].load();
}

double TimelineView::now() const {
    return static_cast<double>(steady_ns() - start_ns_) * 1e-9;
}

// The time is taken before the lock, so waiting for another thread does not delay it. The lock
// keeps the tracker's steps and events_ in one order.
void TimelineView::record(RunEvent event) {
    event.seconds = now();
    const std::lock_guard lock(mutex_);
    const RunStage stage = tracker_.step(event);
    auto& entered = entered_[static_cast<std::size_t>(stage)];
    if (entered.load() < 0) {
        entered = event.seconds;
        // Runs with mutex_ held, so request_stop must not lock it. An empty stop_stage_ equals no
        // stage and never stops the run.
        if (stage == stop_stage_)
            request_stop();
    }
    events_.push_back(std::move(event));
}

void TimelineView::set_status(std::string_view text, std::string_view) {
    record({.kind = RunEvent::Kind::status, .text = std::string(text)});
}

void TimelineView::set_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) {
    record({.kind = RunEvent::Kind::progress,
            .text = std::string(stage),
            .done = done,
            .total = total});
}

// Looks are kept in checks_ only until a stop is requested.
bool TimelineView::stop_requested() const {
    if (!stop_.load()) {
        const double at = now();
        const std::lock_guard lock(mutex_);
        checks_.push_back(at);
        return false;
    }
    double none = -1;
    // Succeeds only while seen_ holds -1, so the first look after the stop sets the time and later
    // ones leave it.
    seen_.compare_exchange_strong(none, now());
    return true;
}

// The time is read before the flag is raised, so no look that sees the stop is stamped earlier
// than the request.
double TimelineView::request_stop() {
    const double at = now();
    stop_ = true;
    return at;
}

// Gathers characters until a newline, which is not stored, and then records the line as one event.
// End of file adds nothing but must return another value than eof, which would mean failure to the
// stream.
int TimelineView::Lines::overflow(int c) {
    if (c == traits_type::eof())
        return traits_type::not_eof(c);
    if (c != '\n') {
        line_ += static_cast<char>(c);
        return c;
    }
    view_.record({.kind = RunEvent::Kind::line, .text = line_});
    line_.clear();
    return c;
}

}  // namespace yov::bench
