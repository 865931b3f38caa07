#include "worst_inputs.h"

#include <algorithm>
#include <string>

#include "inventory_columns.h"
#include "rng.h"

namespace yov::bench {
namespace {

constexpr std::uint16_t kLargestSet = 1000;

void write_plain_tail(SheetWriter& sheet) {
    sheet.number(3, 1);
    sheet.text(4, "ST");
    sheet.end_row();
}

// Pallet p holds a run of consecutive boxes that starts where pallet p - 1's run ended, so every
// box lies on about as many pallets as every other; with 999 rows a pallet lacks just one box.
void write_one_article(const WorstOptions& options, SheetWriter& sheet) {
    const std::uint32_t pallets = std::max(1u, options.pallets);
    const std::uint32_t per_pallet = (options.rows + pallets - 1) / pallets;
    for (std::uint32_t r = 0; r < options.rows; ++r) {
        write_pallet(sheet, 0, r / per_pallet);
        sheet.text(1, "A-ONE-OF-A-THOUSAND");
        sheet.text(2, box_label(1 + r % kLargestSet, kLargestSet));
        write_plain_tail(sheet);
    }
}

void write_many_pallets(const WorstOptions& options, Rng& rng, SheetWriter& sheet) {
    const std::uint32_t pallets = std::max(1u, options.pallets);
    std::uint32_t article = 1;
    std::uint32_t written = 0;
    while (written < options.rows) {
        const std::uint32_t total = 2 + rng.below(7);
        for (std::uint32_t box = 1; box <= total && written < options.rows; ++box, ++written) {
            // The first pass over the pallets gives every one of them a row.
            write_pallet(sheet, 0, written < pallets ? written : rng.below(pallets));
            write_article(sheet, 1, article);
            sheet.text(2, box_label(box, total));
            write_plain_tail(sheet);
        }
        ++article;
    }
}

std::string padded_to(std::string text, std::uint32_t length, char fill) {
    if (text.size() < length)
        text.append(length - text.size(), fill);
    return text;
}

// Runs of four rows make sets of four split over four pallets, so the long pallet texts also
// reach the report's listing of other pallets, three of them to a cell; the box label is white
// space around a valid label.
void write_long_texts(const WorstOptions& options, SheetWriter& sheet) {
    const std::uint32_t length = std::max(8u, options.text_length);
    for (std::uint32_t r = 0; r < options.rows; ++r) {
        const std::string label = box_label(1 + r % 4, 4);
        const std::uint32_t before = (length - static_cast<std::uint32_t>(label.size())) / 2;
        sheet.text(0, padded_to(numbered("P-%07u-", r), length, 'p'));
        sheet.text(1, padded_to(numbered("A-%07u-", r / 4), length, 'a'));
        sheet.text(2, padded_to(std::string(before, ' ') + label, length, ' '));
        sheet.text(3, padded_to(numbered("M-%07u-", r), length, 'm'));
        sheet.text(4, padded_to(numbered("U-%07u-", r), length, 'u'));
        sheet.end_row();
    }
}

void write_long_notes(const WorstOptions& options, Rng& rng, SheetWriter& sheet) {
    const std::uint32_t pallets = std::max(1u, options.pallets);
    const std::string label = box_label(1, kLargestSet);
    for (std::uint32_t r = 0; r < options.rows; ++r) {
        write_pallet(sheet, 0, rng.below(pallets));
        sheet.text(1, numbered("A-LONG-%06u", r / 100));
        sheet.text(2, label);
        write_plain_tail(sheet);
    }
}

// Every box is box 1 of its set, so all articles of a total above 1 are incomplete and carry
// a note of their own.
void write_many_articles(const WorstOptions& options, Rng& rng, SheetWriter& sheet) {
    const std::uint32_t pallets = std::max(1u, options.pallets);
    for (std::uint32_t r = 0; r < options.rows; ++r) {
        write_pallet(sheet, 0, rng.below(pallets));
        write_article(sheet, 1, r + 1);
        sheet.text(2, box_label(1, 1 + rng.below(8)));
        write_plain_tail(sheet);
    }
}

}  // namespace

std::optional<worst_mode> worst_mode_named(std::string_view name) {
    if (name == "one-article")
        return worst_mode::one_article;
    if (name == "many-pallets")
        return worst_mode::many_pallets;
    if (name == "long-texts")
        return worst_mode::long_texts;
    if (name == "long-notes")
        return worst_mode::long_notes;
    if (name == "many-articles")
        return worst_mode::many_articles;
    return std::nullopt;
}

void write_worst(const WorstOptions& options, SheetWriter& inventory) {
    Rng rng(options.seed);
    switch (options.mode) {
        case worst_mode::one_article:
            write_one_article(options, inventory);
            break;
        case worst_mode::many_pallets:
            write_many_pallets(options, rng, inventory);
            break;
        case worst_mode::long_texts:
            write_long_texts(options, inventory);
            break;
        case worst_mode::long_notes:
            write_long_notes(options, rng, inventory);
            break;
        case worst_mode::many_articles:
            write_many_articles(options, rng, inventory);
            break;
    }
}

}  // namespace yov::bench
