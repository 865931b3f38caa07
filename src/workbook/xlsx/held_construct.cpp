#include "held_construct.h"

#include <algorithm>
#include <cstring>

namespace yov {

void HeldConstruct::reset() {
    searched_ = 0;
    quote_ = 0;
}

bool HeldConstruct::may_end(const char* bytes, std::size_t size) {
    // The first bytes tell the kind; a construct too short to tell is cheap to read again.
    if (size < 4)
        return true;
    if (bytes[0] != '<') {
        if (std::memchr(bytes + searched_, '<', size - searched_) != nullptr)
            return true;
        searched_ = size;
        return false;
    }
    if (bytes[1] == '?')
        return holds_pair(bytes, size, 2, '?', '>', 2);
    if (bytes[1] == '!') {
        // Only a comment is held: the tokenizer gives up on any other declaration at once. It
        // ends or gives up at the first "--" with one byte behind it.
        return std::memcmp(bytes, "<!--", 4) != 0 || holds_pair(bytes, size, 4, '-', '-', 3);
    }
    // A start or end tag ends at its first '>' outside quoted attribute values. A quote
    // anywhere else makes the tokenizer give up once it reads the tag whole: when a '>'
    // follows outside quotes, at the limit of what it holds, or at the end of the part.
    char quote = quote_;
    for (std::size_t i = std::max<std::size_t>(searched_, 1); i < size; ++i) {
        const char c = bytes[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return true;
        }
    }
    searched_ = size;
    quote_ = quote;
    return false;
}

// Whether first followed by second stands at from or later, with length bytes from first on.
bool HeldConstruct::holds_pair(const char* bytes, std::size_t size, std::size_t from, char first,
                               char second, std::size_t length) {
    const char* const end = bytes + size;
    const char* q = bytes + std::max(searched_, from);
    for (;; ++q) {
        q = static_cast<const char*>(std::memchr(q, first, static_cast<std::size_t>(end - q)));
        if (q == nullptr || static_cast<std::size_t>(end - q) < length)
            break;
        if (q[1] == second)
            return true;
    }
    searched_ = q == nullptr ? size : static_cast<std::size_t>(q - bytes);
    return false;
}

}  // namespace yov
