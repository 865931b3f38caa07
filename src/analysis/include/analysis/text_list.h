#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yov {

// Texts numbered 0, 1, 2, ... in the order they were added, held in one contiguous arena.
class TextList {
  public:
    TextList() = default;
    // The texts that lie in arena from each offset up to the next one, the last up to its end.
    TextList(std::vector<std::size_t> offsets, std::string arena)
        : offsets_(std::move(offsets)), arena_(std::move(arena)) {}

    std::size_t size() const { return offsets_.size(); }

    void push_back(std::string_view text) {
        offsets_.push_back(arena_.size());
        arena_.append(text);
    }

    // The text of an id; valid until the next push_back.
    std::string_view text(std::size_t id) const {
        const std::size_t end = id + 1 < offsets_.size() ? offsets_[id + 1] : arena_.size();
        return {arena_.data() + offsets_[id], end - offsets_[id]};
    }

  private:
    std::vector<std::size_t> offsets_;  // each text ends where the next begins
    std::string arena_;
};

}  // namespace yov
