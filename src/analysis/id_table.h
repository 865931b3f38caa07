#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace yov {

// Dense ids 0, 1, 2, ... for distinct keys, in order of first appearance. The keys stay with the
// caller; the table holds only each id's hash in one flat array, so a lookup touches one or two
// cache lines instead of a chain of nodes, and growing it moves no keys.
class IdTable {
  public:
    static constexpr std::uint32_t kNone = 0xffffffffu;

    std::size_t size() const { return hashes_.size(); }

    // The id of the key with this hash for which same(id) holds; a new id when there is none.
    // Gives the id and whether it is new.
    template <typename Same>
    std::pair<std::uint32_t, bool> find_or_add(std::uint64_t hash, Same same) {
        if (2 * (hashes_.size() + 1) > slots_.size())
            grow();
        std::size_t s = hash & mask_;
        for (;;) {
            const std::uint32_t id = slots_[s];
            if (id == kNone)
                break;
            if (hashes_[id] == hash && same(id))
                return {id, false};
            s = (s + 1) & mask_;
        }
        const auto id = static_cast<std::uint32_t>(hashes_.size());
        slots_[s] = id;
        hashes_.push_back(hash);
        return {id, true};
    }

  private:
    void grow() {
        const std::size_t size = slots_.empty() ? 64 : 2 * slots_.size();
        slots_.assign(size, kNone);
        mask_ = size - 1;
        for (std::uint32_t id = 0; id < hashes_.size(); ++id) {
            std::size_t s = hashes_[id] & mask_;
            while (slots_[s] != kNone)
                s = (s + 1) & mask_;
            slots_[s] = id;
        }
    }

    std::vector<std::uint32_t> slots_;  // an id, or kNone for a free slot
    std::vector<std::uint64_t> hashes_;
    std::size_t mask_ = 0;
};

// Spreads a hash over all bits, so that the low bits that pick a slot depend on every bit.
inline std::uint64_t spread_hash(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace yov
