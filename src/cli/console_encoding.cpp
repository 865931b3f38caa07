#include "console_encoding.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace yov::cli {

void use_utf8_console() {
#ifdef _WIN32
    // A console that cannot switch keeps its code page; the output is then only less readable.
    SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace yov::cli
