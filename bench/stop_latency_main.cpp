// yov-bench-stops: how soon a run stops. A whole run through the run driver first shows where
// each stage begins, the progress it begins with and its longest wait for a stop check; then
// one run per moment asks for a stop (as CLEAR ALL and closing the window do) and is timed
// until the driver returned: every --every milliseconds over the whole run, and at the start,
// a third and two thirds of each stage. With --analyze, the batch tool is sent SIGINT every
// --every milliseconds and in the middle of each stage, and timed until it exited. Per stage
// the median and worst are printed, beside the runs that did not stop as asked and the files
// left in the export folder.
// Usage: yov-bench-stops MAIN --stock STOCK --out DIR [--every MS] [--analyze YOV_ANALYZE]

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/run_driver.h"
#include "run_timeline.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using yov::bench::kRunStages;
using yov::bench::RunEvent;
using yov::bench::RunStage;
using yov::bench::StageBounds;

struct Options {
    std::string main_file;
    std::string stock_file;
    std::string out;
    std::string analyze;
    double every = 0.1;
};

std::size_t files_in(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

void empty_folder(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

// Calls `action` once `due()` is true, watching every quarter of a millisecond, unless
// finish() came first.
class Trigger {
  public:
    template <typename Due, typename Action>
    Trigger(Due due, Action action)
        : thread_([this, due, action] {
              while (!finished_.load()) {
                  if (due()) {
                      action();
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(250));
              }
          }) {}
    ~Trigger() { finish(); }
    void finish() {
        finished_ = true;
        if (thread_.joinable())
            thread_.join();
    }

  private:
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// When a run is asked to stop: `at` seconds after its start, or `delay` seconds after it
// entered `stage`; never when neither is given.
struct StopPlan {
    std::optional<double> at;
    std::optional<RunStage> stage;
    double delay = 0;
};

struct DriverRun {
    std::vector<RunEvent> events;
    std::vector<double> checks;
    yov::RunOutcome::Kind result = yov::RunOutcome::Kind::failed;
    double ended = 0;
    double requested = -1;  // -1 when the run ended before the moment came
    double seen = -1;
    std::size_t files_left = 0;
};

DriverRun run_driver(const Options& options, const StageBounds& bounds, const StopPlan& plan) {
    yov::AppState state;
    state.main_file = options.main_file;
    if (!options.stock_file.empty())
        state.stock_file = options.stock_file;
    state.output_path = options.out;
    empty_folder(options.out);

    // A stop right as the stage begins is asked for by the view itself.
    const bool at_entry = plan.stage && plan.delay <= 0;
    yov::bench::TimelineView view(bounds, at_entry ? plan.stage : std::nullopt);
    std::ostringstream err;
    DriverRun run;
    std::atomic<double> requested{-1};
    {
        std::optional<Trigger> trigger;
        if (plan.at || (plan.stage && !at_entry)) {
            trigger.emplace(
                [&] {
                    if (plan.at)
                        return view.now() >= *plan.at;
                    const double entered = view.entered(*plan.stage);
                    return entered >= 0 && view.now() >= entered + plan.delay;
                },
                [&] { requested = view.request_stop(); });
        }
        run.result = yov::run_analysis(state, view, view.out(), err).result;
        run.ended = view.now();
    }
    run.requested = at_entry ? view.entered(*plan.stage) : requested.load();
    run.seen = view.stop_seen();
    run.events = view.events();
    run.checks = view.checks();
    run.files_left = files_in(options.out);
    return run;
}

struct ToolRun {
    double requested = -1;
    double ended = 0;
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::size_t files_left = 0;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ToolRun run_tool(const Options& options, double signal_at) {
    empty_folder(options.out);
    std::vector<std::string> args{options.analyze, options.main_file, "--out", options.out};
    if (!options.stock_file.empty()) {
        args.push_back("--stock");
        args.push_back(options.stock_file);
    }
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    ToolRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    std::atomic<double> requested{-1};
    {
        Trigger trigger([&] { return seconds_since(start) >= signal_at; },
                        [&] {
                            requested = seconds_since(start);
                            ::kill(pid, SIGINT);
                        });
        ::waitpid(pid, &status, 0);
        run.ended = seconds_since(start);
    }
    run.requested = requested.load();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.files_left = files_in(options.out);
    return run;
}

// The stage a whole run was in `seconds` after its start.
RunStage stage_at(const std::vector<RunEvent>& whole_run, const StageBounds& bounds,
                  double seconds) {
    const auto count = std::count_if(whole_run.begin(), whole_run.end(),
                                     [&](const RunEvent& e) { return e.seconds <= seconds; });
    return yov::bench::stage_after(whole_run, static_cast<std::size_t>(count), bounds);
}

struct Figures {
    std::vector<double> latencies;  // ms from the request to the end, of the runs that stopped
    double worst_seen = -1;         // ms from the request to the first check that saw it
    int unstopped = 0;              // runs asked too late, after their last check: they completed
    std::size_t files_left = 0;     // by the runs that stopped
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void print_figures(const std::array<Figures, kRunStages>& figures, const char* unstopped,
                   bool with_seen) {
    std::printf("%-12s %5s %11s %10s %10s %9s %11s\n", "stage", "runs", "median_ms", "worst_ms",
                with_seen ? "seen_ms" : "", unstopped, "files_left");
    for (std::size_t s = 0; s < kRunStages; ++s) {
        const Figures& f = figures[s];
        if (f.latencies.empty() && f.unstopped == 0)
            continue;
        char middle[16] = "-";
        char worst[16] = "-";
        if (!f.latencies.empty()) {
            std::snprintf(middle, sizeof middle, "%.1f", median(f.latencies));
            std::snprintf(worst, sizeof worst, "%.1f",
                          *std::max_element(f.latencies.begin(), f.latencies.end()));
        }
        char seen[16] = "-";
        if (with_seen && f.worst_seen >= 0)
            std::snprintf(seen, sizeof seen, "%.1f", f.worst_seen);
        std::printf("%-12s %5zu %11s %10s %10s %9d %11zu\n",
                    yov::bench::stage_name(static_cast<RunStage>(s)), f.latencies.size(), middle,
                    worst, seen, f.unstopped, f.files_left);
    }
}

void print_stage_starts(const DriverRun& whole, const StageBounds& bounds) {
    const auto starts = yov::bench::stage_starts(whole.events, bounds);
    std::printf("== whole run %.3f s: where each stage begins\n", whole.ended);
    const auto waits = yov::bench::check_waits(starts, whole.ended, whole.checks);
    std::printf("%-12s %9s %9s  %-28s %-24s %s\n", "stage", "begins_s", "seconds",
                "bar at its start", "its first progress", "longest wait for a stop check");
    for (std::size_t s = 0; s < kRunStages; ++s) {
        const auto& start = starts[s];
        if (start.seconds < 0)
            continue;
        double end = whole.ended;
        for (std::size_t n = s + 1; n < kRunStages; ++n) {
            if (starts[n].seconds >= 0) {
                end = starts[n].seconds;
                break;
            }
        }
        char bar[64] = "-";
        if (!start.bar_stage.empty())
            std::snprintf(bar, sizeof bar, "%s %.1f%%", start.bar_stage.c_str(),
                          100 * start.bar_fraction);
        char first[64] = "none";
        if (start.first_fraction >= 0)
            std::snprintf(first, sizeof first, "%.1f%% after %.1f ms", 100 * start.first_fraction,
                          1000 * start.first_after);
        char wait[64] = "none: the run completes";
        if (waits[s].from >= 0)
            std::snprintf(wait, sizeof wait, "%.1f ms from %.3f s", 1000 * waits[s].seconds,
                          waits[s].from);
        std::printf("%-12s %9.3f %9.3f  %-28s %-24s %s\n",
                    yov::bench::stage_name(static_cast<RunStage>(s)), start.seconds,
                    end - start.seconds, bar, first, wait);
    }
    for (const auto& [stage, drops] : yov::bench::progress_drops(whole.events))
        std::printf("progress \"%s\" went down %d times\n", stage.c_str(), drops);
}

int usage() {
    std::fprintf(stderr,
                 "usage: yov-bench-stops MAIN --stock STOCK --out DIR [--every MS] "
                 "[--analyze YOV_ANALYZE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 < argc && arg == "--stock")
            options.stock_file = argv[++i];
        else if (i + 1 < argc && arg == "--out")
            options.out = argv[++i];
        else if (i + 1 < argc && arg == "--analyze")
            options.analyze = argv[++i];
        else if (i + 1 < argc && arg == "--every")
            options.every = std::atof(argv[++i]) / 1000;
        else if (!arg.starts_with("--") && options.main_file.empty())
            options.main_file = arg;
        else
            return usage();
    }
    if (options.main_file.empty() || options.out.empty() || options.every <= 0)
        return usage();
    fs::create_directories(options.out);

    // The first run warms the caches; the second is the one the moments are placed in.
    run_driver(options, {}, {});
    const DriverRun whole = run_driver(options, {}, {});
    if (whole.result != yov::RunOutcome::Kind::completed) {
        std::fprintf(stderr, "yov-bench-stops: the whole run did not complete\n");
        return 1;
    }
    const StageBounds bounds = StageBounds::of(whole.events);
    print_stage_starts(whole, bounds);
    const auto starts = yov::bench::stage_starts(whole.events, bounds);

    // Moments over the whole run, and in every stage, however short, at its start and a
    // third and two thirds into it.
    std::vector<StopPlan> plans;
    std::vector<double> signal_moments;
    for (double at = options.every; at < whole.ended; at += options.every) {
        StopPlan plan;
        plan.at = at;
        plans.push_back(plan);
        signal_moments.push_back(at);
    }
    for (std::size_t s = 0; s + 1 < kRunStages; ++s) {
        if (starts[s].seconds < 0)
            continue;
        double length = whole.ended - starts[s].seconds;
        for (std::size_t n = s + 1; n < kRunStages; ++n) {
            if (starts[n].seconds >= 0) {
                length = starts[n].seconds - starts[s].seconds;
                break;
            }
        }
        for (const double part : {0.0, 1.0 / 3, 2.0 / 3}) {
            StopPlan plan;
            plan.stage = static_cast<RunStage>(s);
            plan.delay = part * length;
            plans.push_back(plan);
        }
        signal_moments.push_back(starts[s].seconds + length / 2);
    }

    std::printf("\n== stops asked of the run driver\n");
    std::array<Figures, kRunStages> driver{};
    for (const StopPlan& plan : plans) {
        const DriverRun run = run_driver(options, bounds, plan);
        if (run.requested < 0)
            continue;
        const auto asked =
            std::count_if(run.events.begin(), run.events.end(),
                          [&](const RunEvent& e) { return e.seconds <= run.requested; });
        const RunStage stage =
            yov::bench::stage_after(run.events, static_cast<std::size_t>(asked), bounds);
        Figures& f = driver[static_cast<std::size_t>(stage)];
        const double latency = 1000 * (run.ended - run.requested);
        const double seen = run.seen < 0 ? -1 : 1000 * (run.seen - run.requested);
        const bool stopped = run.result == yov::RunOutcome::Kind::stopped;
        if (stopped) {
            f.latencies.push_back(latency);
            f.worst_seen = std::max(f.worst_seen, seen);
            f.files_left += run.files_left;
        } else {
            ++f.unstopped;
        }
        char when[48];
        if (plan.at)
            std::snprintf(when, sizeof when, "at %.3f s", run.requested);
        else
            std::snprintf(when, sizeof when, "%.3f s into %s", plan.delay,
                          yov::bench::stage_name(*plan.stage));
        std::printf("%-28s %-10s  %s after %7.1f ms (seen after %6.1f ms), files left %zu\n", when,
                    yov::bench::stage_name(stage), stopped ? "stopped" : "completed", latency, seen,
                    run.files_left);
        std::fflush(stdout);
    }
    std::printf(
        "\n== the run driver, from the stop asked for to the driver's return (runs that stopped; "
        "completed: asked after the run's last check)\n");
    print_figures(driver, "completed", true);

    if (options.analyze.empty())
        return 0;
    std::printf("\n== SIGINT to %s\n", options.analyze.c_str());
    std::array<Figures, kRunStages> tool{};
    for (const double at : signal_moments) {
        const ToolRun run = run_tool(options, at);
        if (run.requested < 0)
            continue;
        const RunStage stage = stage_at(whole.events, bounds, run.requested);
        Figures& f = tool[static_cast<std::size_t>(stage)];
        const double latency = 1000 * (run.ended - run.requested);
        if (run.status == 130) {
            f.latencies.push_back(latency);
            f.files_left += run.files_left;
        } else {
            ++f.unstopped;
        }
        std::printf("at %6.3f s  %-10s  exit %3d after %7.1f ms, files left %zu\n", run.requested,
                    yov::bench::stage_name(stage), run.status, latency, run.files_left);
        std::fflush(stdout);
    }
    std::printf(
        "\n== SIGINT, from the signal to the exit with status 130 (stage from the whole run's "
        "times; not_130: other exits, 0 when the signal came after the run's last check)\n");
    print_figures(tool, "not_130", false);
    return 0;
}
