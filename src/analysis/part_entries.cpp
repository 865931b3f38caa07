/*
 * Keeps part entries as small records of ids into lists of pallet values and texts, and turns a
 * record back into a full entry on request. The builder first numbers the distinct article and box
 * texts, then walks the fields again in their order and writes one record for each. An id has
 * meaning only for the list it was made with, so records and lists are handed over together.
 */
#include "analysis/part_entries.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace yov {

PartEntries::PartEntries(std::vector<Ids> entries, std::vector<CellValue> pallets,
                         TextList articles, TextList boxes, TextList notes, TextList locations)
    : entries_(std::move(entries)),
      pallets_(std::move(pallets)),
      articles_(std::move(articles)),
      boxes_(std::move(boxes)),
      notes_(std::move(notes)),
      locations_(std::move(locations)) {}

// The color is worked out from the status here, not stored, and an id of kNone becomes an absent
// note or location. The other ids are used unchecked, so they must lie within their lists.
part_entry PartEntries::view(const Ids& e) const {
    return part_entry{
        pallets_[e.pallet],
        articles_.text(e.article),
        boxes_.text(e.box),
        e.status,
        color_of(e.status),
        e.note == kNone ? std::nullopt : std::optional(notes_.text(e.note)),
        e.location == kNone ? std::nullopt : std::optional(locations_.text(e.location))};
}

namespace {

// Numbers the distinct texts in text order.
std::map<std::string_view, std::uint32_t> numbered(std::vector<std::string_view> texts,
                                                   TextList& list) {
    // unique drops only neighbouring equals, so the sort must come first: "B", "A", "B" becomes
    // "A" with id 0 and "B" with id 1.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::map<std::string_view, std::uint32_t> ids;
    for (const std::string_view text : texts) {
        // The id is the list's size before the text is added. The keys still view the caller's
        // texts, which must outlive the map.
        ids.emplace(text, static_cast<std::uint32_t>(list.size()));
        list.push_back(text);
    }
    return ids;
}

}  // namespace

PartEntries make_entries(const std::vector<PartFields>& fields) {
    std::vector<std::string_view> article_texts;
    std::vector<std::string_view> box_texts;
    for (const PartFields& f : fields) {
        article_texts.push_back(f.Artikelnr);
        box_texts.push_back(f.RMABox);
    }
    TextList articles;
    TextList boxes;
    const auto article_ids = numbered(std::move(article_texts), articles);
    const auto box_ids = numbered(std::move(box_texts), boxes);
    std::vector<PartEntries::Ids> entries;
    std::vector<CellValue> pallets;
    TextList notes;
    TextList locations;
    for (const PartFields& f : fields) {
        PartEntries::Ids e{static_cast<std::uint32_t>(pallets.size()),
                           article_ids.at(f.Artikelnr),
                           box_ids.at(f.RMABox),
                           PartEntries::kNone,
                           PartEntries::kNone,
                           f.Status};
        // Pallets are not merged: equal values in two fields take two places.
        pallets.push_back(f.Pallet);
        if (f.Notes) {
            e.note = static_cast<std::uint32_t>(notes.size());
            notes.push_back(*f.Notes);
        }
        if (f.Location) {
            e.location = static_cast<std::uint32_t>(locations.size());
            locations.push_back(*f.Location);
        }
        entries.push_back(e);
    }
    return {std::move(entries), std::move(pallets), std::move(articles),
            std::move(boxes),   std::move(notes),   std::move(locations)};
}

}  // namespace yov
