#pragma once

#include <cstddef>
#include <cstdint>

namespace yov::fuzz {

// A libFuzzer mutation that keeps a zip package well formed where it can: it unpacks the
// package, mutates one entry's content or name (or drops or duplicates an entry) and packs it
// again, so that the mutations reach the XML behind the compression and the checksums. Inputs
// that are no zip, and a share of the others, get a plain byte mutation. Gives the new size.
std::size_t mutate_package(std::uint8_t* data, std::size_t size, std::size_t max_size,
                           unsigned seed);

}  // namespace yov::fuzz
