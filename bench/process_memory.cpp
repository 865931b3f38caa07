/*
 * Looks up a named field in /proc/self/status, afresh on each call, and converts its kilobytes to
 * MB.
 */
#include "process_memory.h"

#include <fstream>
#include <string>

namespace yov::bench {
namespace {

double status_field_mb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == field) {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        // Skips the rest of the line, so the next read starts at a field name.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

double resident_mb() {
    return status_field_mb("VmRSS:");
}

double peak_resident_mb() {
    return status_field_mb("VmHWM:");
}

bool reset_peak_resident() {
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    // Forces the write now, so a refusal shows in the stream's state.
    clear_refs.flush();
    return static_cast<bool>(clear_refs);
}

}  // namespace yov::bench
