/*
 * Reads box texts into numbers, writes the plain form and words the note on missing boxes.
 * parse_rma_box alone decides what is valid: validate_rma_box and is_canonical_box both end in it.
 * It shares read_whole_number with extract_rma_number, which asks less of the text. No function
 * here keeps state between calls.
 */
#include "analysis/rma_box.h"

#include <cstddef>
#include <limits>

#include "workbook/text_form.h"

namespace yov {

// Saturating keeps a long run of digits out of range rather than wrapping into it.
std::optional<std::int64_t> read_whole_number(std::string_view piece) {
    piece = trim(piece);
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // Catches a lone sign as well, since the sign is already removed.
    if (piece.empty())
        return std::nullopt;
    // Negative numbers are summed downwards, so that they saturate at the int64 minimum,
    // whose magnitude no positive int64 holds.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Each bound is tested before multiplying, as signed overflow is undefined. With value
        // 922337203685477580, a digit 7 still fits and gives the maximum exactly, while 8
        // saturates. A saturated value stays so, yet a later non-digit still gives none.
        if (negative)
            value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
        else
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

std::optional<RmaBoxNumbers> parse_rma_box(std::string_view box_text) {
    const std::size_t slash = box_text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view second = box_text.substr(slash + 1);
    if (second.find('/') != std::string_view::npos)
        return std::nullopt;
    const auto current = read_whole_number(box_text.substr(0, slash));
    const auto total = read_whole_number(second);
    if (!current || !total)
        return std::nullopt;
    // The first two checks also force the total to be at least 1, and the last bounds both
    // numbers, so the casts to int lose nothing. "0/3" and "4/3" fail here.
    if (*current < 1 || *current > *total || *total > kMaxBoxTotal)
        return std::nullopt;
    return RmaBoxNumbers{static_cast<int>(*current), static_cast<int>(*total)};
}

bool validate_rma_box(const CellValue& rma_box) {
    return rma_box.is_text() && parse_rma_box(rma_box.as_text()).has_value();
}

bool is_canonical_box(std::string_view box_text) {
    const std::size_t slash = box_text.find('/');
    // Rejects "3/" before the character after the slash is read.
    if (slash == std::string_view::npos || slash + 1 >= box_text.size())
        return false;
    if (box_text.front() == '0' || box_text[slash + 1] == '0')
        return false;
    for (std::size_t i = 0; i < box_text.size(); ++i) {
        const char c = box_text[i];
        if (i != slash && (c < '0' || c > '9'))
            return false;
    }
    // Digits alone do not make a label: "4/3" and "/3" come this far and fail here.
    return parse_rma_box(box_text).has_value();
}

std::string canonical_box(int i, int n) {
    return std::to_string(i) + "/" + std::to_string(n);
}

std::vector<std::string> expected_boxes(int total) {
    std::vector<std::string> boxes;
    // A negative total would turn into a huge size in the reserve below.
    if (total <= 0)
        return boxes;
    boxes.reserve(static_cast<std::size_t>(total));
    for (int i = 1; i <= total; ++i)
        boxes.push_back(canonical_box(i, total));
    return boxes;
}

// Works on invalid labels too: "5/x" gives 5 and "-2/3" gives -2.
std::int64_t extract_rma_number(std::string_view box_text) {
    const std::size_t slash = box_text.find('/');
    if (slash == std::string_view::npos)
        return 0;
    return read_whole_number(box_text.substr(0, slash)).value_or(0);
}

std::int64_t extract_rma_number(const CellValue& rma_box) {
    return rma_box.is_text() ? extract_rma_number(rma_box.as_text()) : 0;
}

namespace {

constexpr std::string_view kNotePrefix = "Incomplete set - Missing: ";
constexpr std::string_view kNoteSuffix = ". Not found in stock.";

}  // namespace

std::string missing_note(const std::vector<std::string>& missing_boxes) {
    std::string note(kNotePrefix);
    for (std::size_t i = 0; i < missing_boxes.size(); ++i) {
        if (i > 0)
            note += ", ";
        note += missing_boxes[i];
    }
    note += kNoteSuffix;
    return note;
}

std::string missing_note(int total, const std::vector<int>& missing_numbers) {
    const std::string total_text = std::to_string(total);
    std::string note(kNotePrefix);
    // Room for each number at the width of the total, plus the slash and the separator: for total
    // 12 that is 7 characters, as in "10/12, ".
    note.reserve(kNotePrefix.size() + kNoteSuffix.size() +
                 missing_numbers.size() * (2 * total_text.size() + 3));
    for (std::size_t i = 0; i < missing_numbers.size(); ++i) {
        if (i > 0)
            note += ", ";
        note += std::to_string(missing_numbers[i]);
        note += '/';
        note += total_text;
    }
    note += kNoteSuffix;
    return note;
}

}  // namespace yov
