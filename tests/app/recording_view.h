#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/analysis_view.h"
#include "workbook/error.h"

namespace yov::test {

// A view that records every call as one line, in order: "status <color>: <text>",
// "disable <button>" / "enable <button>", "background <color>", "events",
// "warning <title>: <message>", "error <title>: <message>", "ask <title>: <message>",
// "open <folder> selecting <report>".
class recording_view final : public AnalysisView {
  public:
    std::vector<std::string> calls;
    bool answer = false;
    // Runs inside the n-th process_pending_events (counted from 1), as a click would.
    std::function<void(int n)> during_events;
    // When set, open_folder throws Error with this message.
    std::optional<std::string> open_failure;
    // Progress is not recorded among the calls: per stage, the last done and total reported.
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>, std::less<>> progress;
    // Runs inside every set_progress, as a click during a long stage would.
    std::function<void(std::string_view stage, std::uint64_t done)> during_progress;
    // Read by the run's threads too; a view copied takes the flag as it stands.
    struct StopFlag {
        std::atomic<bool> value{false};
        StopFlag() = default;
        StopFlag(const StopFlag& other) : value(other.value.load()) {}
        StopFlag& operator=(const StopFlag& other) {
            value = other.value.load();
            return *this;
        }
        StopFlag& operator=(bool now) {
            value = now;
            return *this;
        }
        operator bool() const { return value.load(); }
    } stop;

    void set_status(std::string_view text, std::string_view color_key) override {
        record("status ", color_key, ": ", text);
    }
    void set_button_enabled(RunButton button, bool enabled) override {
        record(enabled ? "enable " : "disable ", name(button));
    }
    void set_run_button_background(std::string_view color_key) override {
        record("background ", color_key);
    }
    void process_pending_events() override {
        record("events");
        ++events_;
        if (during_events)
            during_events(events_);
    }
    void show_warning(std::string_view title, std::string_view message) override {
        record("warning ", title, ": ", message);
    }
    void show_error(std::string_view title, std::string_view message) override {
        record("error ", title, ": ", message);
    }
    bool ask_yes_no(std::string_view title, std::string_view message) override {
        record("ask ", title, ": ", message);
        return answer;
    }
    void open_folder(const std::string& folder, const std::string& report) override {
        record("open ", folder, " selecting ", report);
        if (open_failure)
            throw Error(*open_failure);
    }

    void set_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) override {
        progress[std::string(stage)] = {done, total};
        if (during_progress)
            during_progress(stage, done);
    }
    bool stop_requested() const override { return stop; }

    // The recorded lines that begin with prefix.
    std::vector<std::string> with_prefix(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const auto& call : calls) {
            if (call.starts_with(prefix))
                found.push_back(call);
        }
        return found;
    }

  private:
    template <typename... Parts>
    void record(const Parts&... parts) {
        std::string line;
        (line.append(parts), ...);
        calls.push_back(std::move(line));
    }

    static std::string_view name(RunButton button) {
        switch (button) {
            case RunButton::main_file_btn:
                return "main_file_btn";
            case RunButton::stock_file_btn:
                return "stock_file_btn";
            case RunButton::run_btn:
                return "run_btn";
        }
        return "?";
    }

    int events_ = 0;
};

}  // namespace yov::test
