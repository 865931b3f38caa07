/*
 * Interns texts through an open-addressing hash table with linear probing. The low bits of a hash
 * pick the starting slot and the high bits form a tag that settles most mismatches without reading
 * the arena.
 */
#include "text_ids.h"

#include <functional>

#include "id_table.h"

namespace yov {

namespace {

std::uint64_t hash_text(std::string_view text) {
    return spread_hash(std::hash<std::string_view>{}(text));
}

std::uint32_t tag_of(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
}

}  // namespace

// The probe ends only at a match or a free slot, so the table must never be full.
std::size_t TextIds::slot_of(std::string_view text, std::uint64_t hash) const {
    const std::uint32_t tag = tag_of(hash);
    for (std::size_t s = hash & mask_;; s = (s + 1) & mask_) {
        const Slot& slot = slots_[s];
        if (slot.id == kNone || (slot.tag == tag && slot.size == text.size() &&
                                 std::string_view(arena_.data() + slot.offset, slot.size) == text))
            return s;
    }
}

std::uint32_t TextIds::intern(std::string_view text) {
    // Keeps the table at most half full: the 33rd text would need 66 slots, so 64 grow to 128. It
    // runs before the lookup, since growing moves the slots.
    if (2 * (size() + 1) > slots_.size())
        grow();
    const std::uint64_t hash = hash_text(text);
    Slot& slot = slots_[slot_of(text, hash)];
    if (slot.id == kNone) {
        slot = Slot{static_cast<std::uint32_t>(size()), tag_of(hash), arena_.size(), text.size()};
        offsets_.push_back(arena_.size());
        arena_.append(text);
    }
    return slot.id;
}

void TextIds::grow() {
    const std::size_t size = slots_.empty() ? 64 : 2 * slots_.size();
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    // The stored texts are distinct, so each needs just a free slot and no comparison.
    for (std::uint32_t id = 0; id < offsets_.size(); ++id) {
        const std::string_view t = text(id);
        const std::uint64_t hash = hash_text(t);
        std::size_t s = hash & mask_;
        while (slots_[s].id != kNone)
            s = (s + 1) & mask_;
        slots_[s] = Slot{id, tag_of(hash), offsets_[id], t.size()};
    }
}

}  // namespace yov
