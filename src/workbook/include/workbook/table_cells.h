#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_value.h"
#include "workbook/cell_view.h"

namespace yov {

// The cells of a table in 16 bytes each: a number, date-time or boolean in place, a short text
// in the slot itself, a longer one as where it lies in one of two arenas, the table's own texts
// or a text buffer it shares (a workbook's shared strings, referred to rather than copied).
// Cells are read as CellViews.
class TableCells {
  public:
    enum class Arena : std::uint8_t { own, shared, in_slot };
    struct Slot {
        // The bits of the double or the boolean, or a text's offset; with length, the bytes of
        // a text held in the slot.
        std::uint64_t payload = 0;
        // A text's bytes, unless it is held in the slot; the readers' default limits keep a text
        // below 4 GiB.
        std::uint32_t length = 0;
        CellKind kind = CellKind::empty;
        Arena arena = Arena::own;
        std::uint8_t in_slot_length = 0;

        static constexpr std::size_t kInSlotBytes = sizeof payload + sizeof length;

        static Slot number(double value) {
            return {std::bit_cast<std::uint64_t>(value), 0, CellKind::number, Arena::own};
        }
        static Slot datetime(double serial) {
            return {std::bit_cast<std::uint64_t>(serial), 0, CellKind::datetime, Arena::own};
        }
        static Slot boolean(bool value) {
            return {value ? 1U : 0U, 0, CellKind::boolean, Arena::own};
        }
        static Slot text(std::uint64_t offset, std::size_t length, Arena arena) {
            return {offset, static_cast<std::uint32_t>(length), CellKind::text, arena};
        }
        // Requires text.size() <= kInSlotBytes.
        static Slot in_slot_text(std::string_view text) {
            Slot slot{0, 0, CellKind::text, Arena::in_slot, static_cast<std::uint8_t>(text.size())};
            std::memcpy(&slot, text.data(), text.size());
            return slot;
        }
    };
    static_assert(sizeof(Slot) == 16 && offsetof(Slot, length) == sizeof(std::uint64_t));

    class Iterator {
      public:
        // The names the standard algorithms look for.
        // NOLINTNEXTLINE(readability-identifier-naming)
        using iterator_category = std::forward_iterator_tag;
        using value_type = CellView;             // NOLINT(readability-identifier-naming)
        using difference_type = std::ptrdiff_t;  // NOLINT(readability-identifier-naming)
        using pointer = void;                    // NOLINT(readability-identifier-naming)
        using reference = CellView;              // NOLINT(readability-identifier-naming)

        Iterator() = default;
        Iterator(const TableCells* cells, std::size_t index) : cells_(cells), index_(index) {}
        CellView operator*() const { return (*cells_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(Iterator a, Iterator b) { return a.index_ == b.index_; }

      private:
        const TableCells* cells_ = nullptr;
        std::size_t index_ = 0;
    };

    TableCells() = default;
    // Cells made in code; their texts are copied into the table's own texts.
    TableCells(std::initializer_list<CellValue> cells);

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    CellView operator[](std::size_t i) const {
        const Slot& slot = slots_[i];
        switch (slot.kind) {
            case CellKind::empty:
                return {};
            case CellKind::number:
                return CellView::number(std::bit_cast<double>(slot.payload));
            case CellKind::datetime:
                return CellView::datetime(std::bit_cast<double>(slot.payload));
            case CellKind::boolean:
                return CellView::boolean(slot.payload != 0);
            case CellKind::text:
                break;
        }
        if (slot.arena == Arena::in_slot)
            return CellView::text({reinterpret_cast<const char*>(&slot), slot.in_slot_length});
        const char* base = slot.arena == Arena::own ? texts_.data() : shared_->data();
        return CellView::text(std::string_view(base + slot.payload, slot.length));
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, slots_.size()}; }

    // Appends the cell, a text held in the slot or copied into the table's own texts.
    void push_back(CellView cell);
    void push_text(std::string_view text);
    void clear() {
        slots_.clear();
        texts_.clear();
    }
    // Cells added at the end are empty.
    void resize(std::size_t count) { slots_.resize(count); }
    void reserve(std::size_t count) { slots_.reserve(count); }
    // Moves count cells from position from to position to; the ranges may overlap.
    void move_cells(std::size_t from, std::size_t to, std::size_t count);

    // For the readers, which lay out the slots and arenas themselves: a text slot of the own
    // arena lies in own_texts(), one of the shared arena in the buffer given to share_texts().
    std::vector<Slot>& slots() { return slots_; }
    std::string& own_texts() { return texts_; }
    void share_texts(std::shared_ptr<const std::string> texts) { shared_ = std::move(texts); }

    friend bool operator==(const TableCells& a, const TableCells& b);

  private:
    std::vector<Slot> slots_;
    std::string texts_;
    std::shared_ptr<const std::string> shared_;
};

}  // namespace yov
