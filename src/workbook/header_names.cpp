#include "header_names.h"

#include <unordered_map>
#include <unordered_set>

#include "cell_reference.h"

namespace yov {

std::vector<std::string> header_names(std::vector<std::string> texts, std::uint32_t first_column) {
    std::unordered_set<std::string> taken;
    // Suffixes below the one kept here are all taken already, and names are never given up,
    // so the search for a free suffix can resume where it ended last time.
    std::unordered_map<std::string, unsigned> next_suffix;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string& name = texts[i];
        if (name.empty())
            name = "Column " + column_letters(first_column + static_cast<std::uint32_t>(i));
        if (taken.contains(name)) {
            unsigned& suffix = next_suffix.try_emplace(name, 2).first->second;
            std::string candidate;
            do {
                candidate = name + " (" + std::to_string(suffix++) + ")";
            } while (taken.contains(candidate));
            name = std::move(candidate);
        }
        taken.insert(name);
    }
    return texts;
}

}  // namespace yov
