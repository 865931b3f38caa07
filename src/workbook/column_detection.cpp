/*
 * Finds which header of a table stands for each standard column, by comparing trimmed, lower-cased
 * headers with the pattern tables below. detect_columns first checks that the headers can supply
 * the required columns; when they cannot, it looks for a header row further down and restarts the
 * table there. detect_column_names then maps every key it can to a header, and column_of turns a
 * key of that map into a column index. The map holds header texts, so it fits only the table as
 * detection left it.
 */
#include "workbook/column_detection.h"

#include <algorithm>
#include <ostream>
#include <span>
#include <vector>

#include "header_row.h"
#include "workbook/error.h"
#include "workbook/text_form.h"

namespace yov {

namespace {

// The header patterns of one standard key, already lower-cased (matching ignores case, so the
// case variants a spreadsheet may carry need no entry of their own).
struct KeyPatterns {
    std::string_view key;
    std::span<const std::string_view> patterns;
};

constexpr std::string_view kPallet[] = {"pallet", "pallet no"};
constexpr std::string_view kArtikelnr[] = {"artikelnr", "artikelnr.", "artikel"};
constexpr std::string_view kRmaBox[] = {"rma box", "rma_box", "rma", "rmabox"};
// "menge" and "quantity" lead to the key menge in a main table and to aantal in a stock one.
constexpr std::string_view kMenge[] = {"menge", "quantity"};
constexpr std::string_view kMasseinheit[] = {"masseinheit", "unit"};
constexpr std::string_view kLocatie[] = {"locatie", "location"};
constexpr std::string_view kZone[] = {"zone"};
constexpr std::string_view kPlek[] = {"plek", "shelf"};
constexpr std::string_view kAantal[] = {"aantal", "quantity", "menge"};

// Keys are matched independently of each other, so the order here decides only the order of the
// printed lines.
constexpr KeyPatterns kMainPatterns[] = {
    {"pallet", kPallet}, {"artikelnr", kArtikelnr},     {"rma_box", kRmaBox},
    {"menge", kMenge},   {"masseinheit", kMasseinheit},
};

constexpr KeyPatterns kStockPatterns[] = {
    {"artikelnr", kArtikelnr}, {"rma_box", kRmaBox}, {"locatie", kLocatie},         {"zone", kZone},
    {"plek", kPlek},           {"aantal", kAantal},  {"masseinheit", kMasseinheit},
};

// A key listed as required must also have an entry in the pattern table of its file type, since
// key_patterns looks it up without a check.
constexpr std::string_view kRequiredMain[] = {"pallet", "artikelnr", "rma_box"};
constexpr std::string_view kRequiredStock[] = {"artikelnr", "rma_box"};

// How many rows after the header row may be tried as the header row: title rows above a header
// are few, and data rows must not pass for a header.
constexpr std::size_t kHeaderRowsTried = 20;

std::span<const KeyPatterns> patterns_of(std::string_view file_type) {
    return file_type == "main" ? std::span<const KeyPatterns>(kMainPatterns)
                               : std::span<const KeyPatterns>(kStockPatterns);
}

// The key must be among keys: the search result is dereferenced as it is.
const KeyPatterns& key_patterns(std::span<const KeyPatterns> keys, std::string_view key) {
    return *std::find_if(keys.begin(), keys.end(),
                         [&](const KeyPatterns& k) { return k.key == key; });
}

// Counts containment in both directions: "artikelnr. neu" matches because it contains "artikelnr",
// and "masse" because "masseinheit" contains it. Both sides must already be lower-cased.
bool matches(std::string_view header, const KeyPatterns& key) {
    for (std::string_view pattern : key.patterns) {
        if (header.find(pattern) != std::string_view::npos ||
            pattern.find(header) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool contains_a_pattern(std::string_view text, const KeyPatterns& key) {
    return std::any_of(key.patterns.begin(), key.patterns.end(), [&](std::string_view pattern) {
        return text.find(pattern) != std::string_view::npos;
    });
}

// True when, for every required key, a header matches one of its patterns as detection
// matches.
bool headers_hold_required(const Table& table, std::string_view file_type) {
    const std::span<const KeyPatterns> keys = patterns_of(file_type);
    // Both calls of required_columns give a span over the same constant array, so begin and end
    // belong together.
    return std::all_of(required_columns(file_type).begin(), required_columns(file_type).end(),
                       [&](std::string_view required) {
                           const KeyPatterns& key = key_patterns(keys, required);
                           return std::any_of(table.headers.begin(), table.headers.end(),
                                              [&](const std::string& header) {
                                                  return matches(lower_for_matching(trim(header)),
                                                                 key);
                                              });
                       });
}

// True when, for every required key, a cell of the row contains one of its patterns. Only
// this direction counts: a short cell such as "A", which a pattern contains, is data.
bool row_holds_required(const Table::Row& row, std::string_view file_type) {
    const std::span<const KeyPatterns> keys = patterns_of(file_type);
    std::vector<std::string> texts;
    // The cells' text forms are made once for the row, not again for every required key.
    for (const CellView cell : row)
        texts.push_back(lower_for_matching(trim(text_form(cell))));
    return std::all_of(required_columns(file_type).begin(), required_columns(file_type).end(),
                       [&](std::string_view required) {
                           const KeyPatterns& key = key_patterns(keys, required);
                           return std::any_of(
                               texts.begin(), texts.end(),
                               [&](const std::string& t) { return contains_a_pattern(t, key); });
                       });
}

}  // namespace

// Changes A to Z and two characters outside ASCII whose lower case is a plain letter; other bytes,
// such as those of an umlaut, are copied as they stand. The result is never longer than text, so
// the reserved room is enough.
std::string lower_for_matching(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if (text.substr(i).starts_with("\xC4\xB0")) {  // U+0130 capital I with dot
            out += 'i';
            // The loop's own ++i passes the other byte of the two; the three-byte sign below adds
            // 2 for the same reason.
            i += 1;
        } else if (text.substr(i).starts_with("\xE2\x84\xAA")) {  // U+212A Kelvin sign
            out += 'k';
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Fails in two distinct ways: the key was not detected, or its header is not in this table, as
// when the map was made from another one.
std::size_t column_of(const Table& table, const ColumnMap& column_map, std::string_view key) {
    const auto it = column_map.find(key);
    if (it == column_map.end())
        throw Error("No column detected for " + std::string(key));
    const auto index = table.column_index(it->second);
    if (!index)
        throw Error("Column \"" + it->second + "\" not found in the table");
    return *index;
}

std::span<const std::string_view> required_columns(std::string_view file_type) {
    return file_type == "main" ? std::span<const std::string_view>(kRequiredMain)
                               : std::span<const std::string_view>(kRequiredStock);
}

// May replace table by one that starts at a later row. When no row tried holds the required
// columns, the table keeps its headers and detection runs on them, so a missing required column is
// printed and left out of the map but does not throw here.
ColumnMap detect_columns(Table& table, std::string_view file_type, std::ostream& out) {
    if (!headers_hold_required(table, file_type)) {
        std::size_t tried = 0;
        for (std::size_t r = 0; r < table.row_count() && tried < kHeaderRowsTried; ++r) {
            const Table::Row row = table.row(r);
            // Blank rows use up none of the tries: with three of them at the top, rows 0 to 22 may
            // be looked at instead of 0 to 19.
            if (std::all_of(row.begin(), row.end(), [](CellView c) { return c.is_empty(); }))
                continue;
            ++tried;
            if (row_holds_required(row, file_type)) {
                try {
                    // From here on r and row no longer belong to the table, so the scan must end
                    // with this row.
                    table = start_table_at_row(std::move(table), r);
                } catch (const Error& error) {
                    throw Error(std::string("Error reading Excel file: ") + error.what());
                }
                break;
            }
        }
    }
    return detect_column_names(table, file_type, out);
}

ColumnMap detect_column_names(const Table& table, std::string_view file_type, std::ostream& out) {
    out << "Available columns in " << file_type << " file:\n";
    // Holds the form of each header that is matched, at the same index as the header itself.
    std::vector<std::string> match_forms;
    match_forms.reserve(table.headers.size());
    for (std::size_t c = 0; c < table.headers.size(); ++c) {
        out << "  " << c + 1 << ". '" << table.headers[c] << "'\n";
        match_forms.push_back(lower_for_matching(trim(table.headers[c])));
    }

    const std::span<const KeyPatterns> keys = patterns_of(file_type);
    ColumnMap map;
    for (const KeyPatterns& key : keys) {
        bool found = false;
        // The leftmost matching header wins: with "Artikelnr." before "Artikel", artikelnr goes to
        // the first. A header is not used up by a key, so "Zone/Plek" serves both zone and plek in
        // a stock table.
        for (std::size_t c = 0; c < match_forms.size() && !found; ++c) {
            if (!matches(match_forms[c], key))
                continue;
            // The header goes in as it stands, not in its lower-cased form, because column_of
            // looks the column up in the table by this text.
            map.emplace(std::string(key.key), table.headers[c]);
            out << "  Detected " << key.key << " -> '" << table.headers[c] << "'\n";
            found = true;
        }
        // A key without a header stays out of the map, which is what column_of later reports as an
        // error.
        if (!found)
            out << "  Could not find column for: " << key.key << "\n";
    }
    return map;
}

}  // namespace yov
