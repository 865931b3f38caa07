#pragma once

#include <cstddef>
#include <string>

namespace yov {

// Turns the complete raw deflate stream that out holds from begin on into one that another
// stream can follow at the next byte: its final block no longer final, then an empty stored
// block, as a sync flush ends a stream. Whole-buffer compressors end every stream they make;
// this is what lets their pieces join. Throws Error when the bytes are no whole deflate stream.
void keep_stream_open(std::string& out, std::size_t begin);

}  // namespace yov
