#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yov::fuzz {

struct PackageEntry {
    std::string name;
    std::string content;
};

// The entries of a zip archive held in memory, or none when it is no readable zip or holds an
// entry of more than 1 MiB.
std::optional<std::vector<PackageEntry>> unpack_package(const std::uint8_t* data, std::size_t size);

// A zip archive of the entries, deflated or stored; entries libzip refuses (a repeated or
// empty name) are left out. None when libzip fails.
std::optional<std::string> pack_package(const std::vector<PackageEntry>& entries, bool deflate);

}  // namespace yov::fuzz
