#pragma once

namespace yov::cli {

// Makes the console show the tool's UTF-8 output (the status texts carry emoji) as text. Only
// Windows consoles need to be told; elsewhere it does nothing.
void use_utf8_console();

}  // namespace yov::cli
