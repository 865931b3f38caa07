#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/analysis_view.h"
#include "app/app_state.h"

namespace yov {

struct RunOutcome {
    enum class Kind {
        refused,           // no main file selected, or it is gone: nothing was touched
        column_detection,  // a required main column was not detected
        failed,            // the failure path: "Analysis Failed"
        completed,
        stopped,  // the user asked for a stop: no report, no dialog
    };
    Kind result = Kind::refused;
    std::optional<std::string> report_path;  // the written report, on completion
};

// One analysis run, the command of START ANALYSIS: takes the selection and the export folder
// from state when it starts, reports through view on the calling thread, writes diagnostics
// to out and the report writer's trace to err. Handles every failure itself; the outcome tells
// front ends how the run ended, stopped when view asked for a stop.
RunOutcome run_analysis(const AppState& state, AnalysisView& view, std::ostream& out,
                        std::ostream& err);

}  // namespace yov
