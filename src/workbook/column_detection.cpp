#include "column_detection.h"

#include <ostream>
#include <span>
#include <vector>

#include "text_form.h"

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
constexpr std::string_view kMenge[] = {"menge", "quantity"};
constexpr std::string_view kMasseinheit[] = {"masseinheit", "unit"};
constexpr std::string_view kLocatie[] = {"locatie", "location"};
constexpr std::string_view kZone[] = {"zone"};
constexpr std::string_view kPlek[] = {"plek", "shelf"};
constexpr std::string_view kAantal[] = {"aantal", "quantity", "menge"};

constexpr KeyPatterns kMainPatterns[] = {
    {"pallet", kPallet}, {"artikelnr", kArtikelnr},     {"rma_box", kRmaBox},
    {"menge", kMenge},   {"masseinheit", kMasseinheit},
};

constexpr KeyPatterns kStockPatterns[] = {
    {"artikelnr", kArtikelnr}, {"rma_box", kRmaBox}, {"locatie", kLocatie},         {"zone", kZone},
    {"plek", kPlek},           {"aantal", kAantal},  {"masseinheit", kMasseinheit},
};

bool matches(std::string_view header, const KeyPatterns& key) {
    for (std::string_view pattern : key.patterns) {
        if (header.find(pattern) != std::string_view::npos ||
            pattern.find(header) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

ColumnMap detect_column_names(const Table& table, std::string_view file_type, std::ostream& out) {
    out << "Available columns in " << file_type << " file:\n";
    std::vector<std::string> match_forms;
    match_forms.reserve(table.headers.size());
    for (std::size_t c = 0; c < table.headers.size(); ++c) {
        out << "  " << c + 1 << ". '" << table.headers[c] << "'\n";
        match_forms.push_back(lower_for_matching(trim(table.headers[c])));
    }

    const std::span<const KeyPatterns> keys = file_type == "main"
                                                  ? std::span<const KeyPatterns>(kMainPatterns)
                                                  : std::span<const KeyPatterns>(kStockPatterns);
    ColumnMap map;
    for (const KeyPatterns& key : keys) {
        bool found = false;
        for (std::size_t c = 0; c < match_forms.size() && !found; ++c) {
            if (!matches(match_forms[c], key))
                continue;
            map.emplace(std::string(key.key), table.headers[c]);
            out << "  Detected " << key.key << " -> '" << table.headers[c] << "'\n";
            found = true;
        }
        if (!found)
            out << "  Could not find column for: " << key.key << "\n";
    }
    return map;
}

}  // namespace yov
