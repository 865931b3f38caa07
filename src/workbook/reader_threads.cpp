/*
 * Takes the smaller of usable cores and 8: 12 give 8.
 */
#include "reader_threads.h"

#include <algorithm>

#include "workbook/usable_cores.h"

namespace yov {

unsigned reader_threads() {
    return std::min(usable_cores(), 8U);
}

}  // namespace yov
