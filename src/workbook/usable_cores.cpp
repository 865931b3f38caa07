/*
 * Counts usable processors: on Linux the calling thread's affinity mask overrides the hardware
 * count, and 0, meaning unknown, becomes 1.
 */
#include "workbook/usable_cores.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace yov {

unsigned usable_cores() {
    unsigned cores = std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return std::max(cores, 1U);
}

}  // namespace yov
