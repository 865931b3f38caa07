#pragma once

#include <cstddef>

namespace yov {

// Where a construct of worksheet XML that the sheet tokenizer holds unfinished (text, a tag, a
// comment, a processing instruction) may end, searched on from where the last search stopped,
// so that a construct that comes in many small pieces is searched once, not once a piece.
class HeldConstruct {
  public:
    // A new construct is held from now on.
    void reset();
    // Whether the held construct, at the front of bytes (what was searched before, grown), may
    // be complete there: false only when the bytes surely hold none of its ends yet, so that
    // reading it whole again would only find it unfinished or give up, as it will when it is.
    bool may_end(const char* bytes, std::size_t size);

  private:
    bool holds_pair(const char* bytes, std::size_t size, std::size_t from, char first, char second,
                    std::size_t length);

    std::size_t searched_ = 0;  // bytes searched in vain
    char quote_ = 0;            // in a tag, the quote of the attribute value open at searched_
};

}  // namespace yov
