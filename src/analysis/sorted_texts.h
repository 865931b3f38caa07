#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/text_list.h"

namespace yov {

// The first 16 bytes of a text as two big-endian numbers, zero-padded: comparing them orders
// texts as their first 16 bytes do, and only texts that agree in them need comparing whole.
struct TextPrefix {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend auto operator<=>(const TextPrefix&, const TextPrefix&) = default;
};

inline TextPrefix text_prefix(std::string_view text) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 16));
    TextPrefix p;
    for (int i = 0; i < 8; ++i) {
        p.high = (p.high << 8) | bytes[i];
        p.low = (p.low << 8) | bytes[8 + i];
    }
    return p;
}

// Text order (by character code, a text that begins another first), mostly settled by the
// prefixes.
inline bool text_before(const TextPrefix& pa, std::string_view a, const TextPrefix& pb,
                        std::string_view b) {
    if (pa != pb)
        return pa < pb;
    // Zero padding cannot tell "A" from "A\0"; the texts themselves can.
    return (a.size() > 16 || b.size() > 16 || a.size() != b.size()) && a < b;
}

// Distinct texts added in ascending order (by character code), numbered 0, 1, 2, ... in that
// order and held in one contiguous arena.
class SortedTexts {
  public:
    static constexpr std::uint32_t kNone = 0xffffffffu;

    std::size_t size() const { return texts_.size(); }

    // Adds a text greater than every text added before.
    void push_back(std::string_view text) { texts_.push_back(text); }

    std::string_view text(std::size_t id) const { return texts_.text(id); }

    // The texts, in the same order, for keeping beyond this list.
    TextList release() && { return std::move(texts_); }

  private:
    TextList texts_;
};

}  // namespace yov
