#pragma once

namespace yov {

// The threads a reader splits a large part or file over: the cores this process may run on
// (fewer than the machine's under taskset, say), at least 1 and at most 8, beyond which the one
// thread that inflates or reads ahead cannot keep more busy.
unsigned reader_threads();

}  // namespace yov
