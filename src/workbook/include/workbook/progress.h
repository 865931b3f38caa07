#pragma once

#include <cstdint>
#include <exception>

namespace yov {

// How a long step (reading a sheet, set matching, writing the report) tells how far it is,
// and learns that the user wants the run stopped. The core takes it as an argument; the run
// driver gives one that forwards to the front end.
class Progress {
  public:
    virtual ~Progress() = default;

    // done of total units of the current step: bytes inflated, articles matched, rows written.
    // Called from the thread that runs the step, at least every few thousand units.
    virtual void advance(std::uint64_t done, std::uint64_t total) = 0;
    // True once the run should stop. May be called from any thread.
    virtual bool stop_requested() const = 0;
};

// Thrown by a step that found a stop requested. It is no failure: the run ends without a
// dialog, and whoever holds a temporary file removes it while the exception passes.
class Stopped : public std::exception {
  public:
    const char* what() const noexcept override { return "The run was stopped"; }
};

// Reports done of total to progress, then throws Stopped when a stop is requested.
inline void report_progress(Progress& progress, std::uint64_t done, std::uint64_t total) {
    progress.advance(done, total);
    if (progress.stop_requested())
        throw Stopped();
}

// Throws Stopped when a stop is requested; for steps that cannot tell how far they are.
inline void check_stop(const Progress& progress) {
    if (progress.stop_requested())
        throw Stopped();
}

// A Progress that shows nothing and never stops; for callers that follow no progress.
inline Progress& no_progress() {
    struct Silent final : Progress {
        void advance(std::uint64_t, std::uint64_t) override {}
        bool stop_requested() const override { return false; }
    };
    static Silent silent;
    return silent;
}

}  // namespace yov
