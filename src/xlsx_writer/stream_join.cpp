#include "stream_join.h"

#include <zlib.h>

#include <array>
#include <cstdint>

#include "workbook/error.h"

namespace yov {

namespace {

// What zlib's inflate tells in data_type when it stops with Z_BLOCK.
constexpr int kUnusedBitsMask = 7;
constexpr int kInFinalBlock = 64;
constexpr int kAtBlockBoundary = 128;
// An empty stored block after its three header bits and the padding to a byte.
constexpr std::array<unsigned char, 4> kEmptyStoredBlockLengths = {0x00, 0x00, 0xff, 0xff};

[[noreturn]] void no_stream() {
    throw Error("cannot compress the sheet data");
}

}  // namespace

void keep_stream_open(std::string& out, std::size_t begin) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        no_stream();
    }
    auto* const start = reinterpret_cast<Bytef*>(out.data() + begin);
    stream.next_in = start;
    stream.avail_in = static_cast<uInt>(out.size() - begin);
    // The text itself is not wanted: inflate walks the blocks so that their bounds show, the
    // next block's header beginning where an end-of-block code ends.
    std::array<Bytef, 1 << 16> text{};
    std::uint64_t final_header_bit = 0;
    std::uint64_t end_bit = 0;
    bool ended = false;
    while (!ended) {
        stream.next_out = text.data();
        stream.avail_out = static_cast<uInt>(text.size());
        if (inflate(&stream, Z_BLOCK) != Z_OK) {
            break;
        }
        if ((stream.data_type & kAtBlockBoundary) == 0) {
            continue;
        }
        const auto used_bits = static_cast<std::uint64_t>(stream.next_in - start) * 8 -
                               static_cast<std::uint64_t>(stream.data_type & kUnusedBitsMask);
        // At the end of the final block inflate still stops once, before it ends the stream.
        ended = (stream.data_type & kInFinalBlock) != 0;
        (ended ? end_bit : final_header_bit) = used_bits;
    }
    inflateEnd(&stream);
    if (!ended) {
        no_stream();
    }
    unsigned char& header = reinterpret_cast<unsigned char&>(out[begin + final_header_bit / 8]);
    const auto final_flag = static_cast<unsigned char>(1U << (final_header_bit % 8));
    if ((header & final_flag) == 0) {
        no_stream();
    }
    header = static_cast<unsigned char>(header & ~final_flag);
    // The stored block's header bits are zero, and so is the padding after them.
    const std::uint64_t padded_bytes = (end_bit + 3 + 7) / 8;
    out.resize(begin + padded_bytes);
    if (end_bit % 8 != 0) {
        unsigned char& last = reinterpret_cast<unsigned char&>(out[begin + end_bit / 8]);
        last = static_cast<unsigned char>(last & ((1U << (end_bit % 8)) - 1));
    }
    out.append(reinterpret_cast<const char*>(kEmptyStoredBlockLengths.data()),
               kEmptyStoredBlockLengths.size());
}

}  // namespace yov
