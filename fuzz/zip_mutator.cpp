/*
 * Mutates a workbook package inside its zip entries, so that changes reach the XML instead of
 * breaking the compressed data around it. One entry is picked, altered and packed again with the
 * rest; when that is not possible, the raw bytes are mutated instead.
 */
#include "zip_mutator.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "package_bytes.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace yov::fuzz {

namespace {

void mutate_text(std::string& text, std::size_t max_size) {
    const std::size_t old_size = text.size();
    // LLVMFuzzerMutate works in place, so the text first needs room to grow; it is then cut to the
    // size returned.
    text.resize(std::max(max_size, old_size));
    text.resize(
        LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(text.data()), old_size, text.size()));
}

// The worksheet, shared strings, styles and workbook parts decide most of what the reader
// does, so they are mutated more often than the rest of the package.
std::size_t pick_entry(const std::vector<PackageEntry>& entries, std::minstd_rand& rng) {
    std::vector<double> weights;
    for (const PackageEntry& entry : entries) {
        const bool central = entry.name.find("worksheets/") != std::string::npos ||
                             entry.name.find("sharedStrings") != std::string::npos ||
                             entry.name.find("styles") != std::string::npos ||
                             entry.name.find("workbook") != std::string::npos;
        weights.push_back(central ? 8.0 : 1.0);
    }
    // With five central entries and two others the weights add up to 42, so each central one has 8
    // chances in 42.
    return std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(rng);
}

}  // namespace

std::size_t mutate_package(std::uint8_t* data, std::size_t size, std::size_t max_size,
                           unsigned seed) {
    std::minstd_rand rng(seed);
    // About one run in eight mutates the raw bytes, which also damages the zip structure itself.
    auto entries = rng() % 8 == 0 ? std::nullopt : unpack_package(data, size);
    if (!entries)
        return LLVMFuzzerMutate(data, size, max_size);

    const std::size_t index = pick_entry(*entries, rng);
    switch (rng() % 16) {
        case 0:
            mutate_text((*entries)[index].name, (*entries)[index].name.size() + 8);
            break;
        case 1:
            // The last entry is kept, so the package never becomes empty.
            if (entries->size() > 1)
                entries->erase(entries->begin() + index);
            break;
        case 2:
            entries->push_back((*entries)[index]);
            // The copy needs a new name, since pack_package leaves out a repeated one.
            mutate_text(entries->back().name, entries->back().name.size() + 8);
            break;
        default: {
            std::string& content = (*entries)[index].content;
            mutate_text(content, content.size() + std::min<std::size_t>(4096, max_size));
            break;
        }
    }
    const auto packed = pack_package(*entries, rng() % 4 != 0);
    // data is still untouched here, so the fallback starts from the original input.
    if (!packed || packed->size() > max_size)
        return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, packed->data(), packed->size());
    return packed->size();
}

}  // namespace yov::fuzz
