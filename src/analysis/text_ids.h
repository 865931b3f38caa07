#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/text_list.h"

namespace yov {

// Distinct texts numbered 0, 1, 2, ... in order of first appearance, each held once in one
// contiguous arena. A lookup touches one slot and the arena: the slot holds where its text
// lies, so no per-id array is read on the way.
class TextIds {
  public:
    static constexpr std::uint32_t kNone = 0xffffffffu;

    std::size_t size() const { return offsets_.size(); }

    // The id of the text, giving it a new id when it is new.
    std::uint32_t intern(std::string_view text);
    // The texts in id order, for keeping beyond this table.
    TextList release() && { return {std::move(offsets_), std::move(arena_)}; }

    // The text of an id; valid until the next intern.
    std::string_view text(std::uint32_t id) const {
        return {arena_.data() + offsets_[id], offsets_end(id) - offsets_[id]};
    }

  private:
    struct Slot {
        std::uint32_t id = kNone;
        std::uint32_t tag = 0;  // high bits of the text's hash
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    std::size_t offsets_end(std::uint32_t id) const {
        return id + 1 < offsets_.size() ? offsets_[id + 1] : arena_.size();
    }
    // The slot that holds the text, or the free slot where it belongs.
    std::size_t slot_of(std::string_view text, std::uint64_t hash) const;
    void grow();

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::size_t> offsets_;  // by id; each text ends where the next begins
    std::string arena_;
};

}  // namespace yov
