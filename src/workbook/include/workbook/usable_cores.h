#pragma once

namespace yov {

// The cores this process may run on: fewer than the machine's under taskset or a cpuset, where
// more threads than that only take turns. At least 1.
unsigned usable_cores();

}  // namespace yov
