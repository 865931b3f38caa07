#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/part_entry.h"
#include "analysis/text_list.h"
#include "workbook/cell_value.h"

namespace yov {

// The entries of an analysis, each held as ids into the distinct texts and values it shows, and
// those texts and values. Equal ids show equal things; equal things may still have several ids
// (a pallet cell that differs in form from the others of its value has its own).
class PartEntries {
  public:
    static constexpr std::uint32_t kNone = 0xffffffffu;

    // One entry by the ids of what it shows.
    struct Ids {
        std::uint32_t pallet;    // among the pallets
        std::uint32_t article;   // among the article texts
        std::uint32_t box;       // among the box texts
        std::uint32_t note;      // among the notes, or kNone
        std::uint32_t location;  // among the locations, or kNone
        StatusValue status;
    };

    PartEntries() = default;
    // Requires the article texts distinct and ascending (by character code), so that article ids
    // order entries as their texts do, and every id of the entries within its list.
    PartEntries(std::vector<Ids> entries, std::vector<CellValue> pallets, TextList articles,
                TextList boxes, TextList notes, TextList locations);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    part_entry operator[](std::size_t i) const { return view(entries_[i]); }
    // The entry that these ids (of one of the entries) show.
    part_entry view(const Ids& ids) const;
    const Ids& ids(std::size_t i) const { return entries_[i]; }

    std::size_t pallet_count() const { return pallets_.size(); }
    const CellValue& pallet(std::uint32_t id) const { return pallets_[id]; }
    std::size_t article_count() const { return articles_.size(); }
    std::string_view article(std::uint32_t id) const { return articles_.text(id); }
    std::size_t box_count() const { return boxes_.size(); }
    std::string_view box(std::uint32_t id) const { return boxes_.text(id); }
    std::string_view note(std::uint32_t id) const { return notes_.text(id); }

    // Walks the entries for range-for, giving each as it reads.
    class Iterator {
      public:
        Iterator(const PartEntries& entries, std::size_t i) : entries_(&entries), i_(i) {}
        part_entry operator*() const { return (*entries_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }

      private:
        const PartEntries* entries_;
        std::size_t i_;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

  private:
    std::vector<Ids> entries_;
    std::vector<CellValue> pallets_;
    TextList articles_;
    TextList boxes_;
    TextList notes_;
    TextList locations_;
};

// The entries spelt out by hand, in the same order.
PartEntries make_entries(const std::vector<PartFields>& fields);

}  // namespace yov
