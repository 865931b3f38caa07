#pragma once

namespace yov::bench {

// The resident memory of this process in MB, now and at its peak since the last reset.
// Linux only (/proc); gives 0 where the figure cannot be read.
double resident_mb();
double peak_resident_mb();

// Starts a new peak at the present resident size. Gives false when the kernel does not allow
// it; peak_resident_mb() then stays the peak of the whole run.
bool reset_peak_resident();

}  // namespace yov::bench
