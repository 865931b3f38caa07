#pragma once

#include <string>

namespace yov {

// Decodes the _xHHHH_ escapes by which workbooks store characters XML cannot carry (_x000D_ for
// a carriage return, _x005F_ for a literal underscore), in place. UTF-16 surrogate pairs are
// joined; a lone surrogate becomes U+FFFD.
void decode_escapes(std::string& text);

}  // namespace yov
