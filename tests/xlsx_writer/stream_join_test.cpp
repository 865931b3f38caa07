// Whole-buffer streams kept open must join one after another into one raw deflate stream, with
// whatever blocks their compressor chose: stored, fixed or dynamic, one or many.
#include "stream_join.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "workbook/error.h"

namespace yov {
namespace {

// Compresses the text in one call, so the result is a complete raw stream whose last block carries
// the final-block bit.
std::string whole_stream(const std::string& text, int level) {
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    // The bound is the worst case for this size, so the compressor can't run out of room; the
    // second resize trims to the bytes written.
    std::string out(libdeflate_deflate_compress_bound(compressor.get(), text.size()), '\0');
    out.resize(libdeflate_deflate_compress(compressor.get(), text.data(), text.size(), out.data(),
                                           out.size()));
    return out;
}

std::string inflate_raw(const std::string& compressed, std::size_t size) {
    // The spare byte keeps the output room above zero for an empty text and lets a result one byte
    // too long show up in the comparison.
    std::string out(size + 1, '\0');
    z_stream stream{};
    // Negative window bits select raw deflate, without a zlib header or checksum.
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    // inflate stops at the first final block, so a piece left closed in the middle would leave
    // input unread here.
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the stream";
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    return out;
}

std::string texts(std::size_t size, unsigned seed, bool random_bytes) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        text += random_bytes ? std::string(1, static_cast<char>(random()))
                             : "<c r=\"B" + std::to_string(random() % 5000) + "\"><v>1</v></c>";
    }
    // Rows are added whole and can overshoot, so the last may be cut mid-tag.
    text.resize(size);
    return text;
}

TEST(KeepStreamOpen, StreamsOfEveryBlockKindJoin) {
    // Empty and tiny texts give one fixed block, random bytes stored blocks, and long rows
    // many dynamic ones; each ends at another bit of its last byte.
    std::vector<std::string> pieces = {"",
                                       "x",
                                       texts(100, 1, false),
                                       texts(70000, 2, true),
                                       texts(3000000, 3, false),
                                       "",
                                       texts(257, 4, true)};
    // Sizes run from 1 to 1444 bytes in steps of 37, random bytes for even n and rows for odd n.
    for (std::size_t n = 0; n < 40; ++n) {
        pieces.push_back(texts(n * 37 + 1, static_cast<unsigned>(n), n % 2 == 0));
    }
    for (const int level : {1, 6, 12}) {
        SCOPED_TRACE(level);
        std::string joined;
        std::string expected;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const std::size_t begin = joined.size();
            joined += whole_stream(pieces[k], level);
            // The last piece stays closed, or inflate would never reach Z_STREAM_END.
            if (k + 1 < pieces.size()) {
                keep_stream_open(joined, begin);
            }
            expected += pieces[k];
        }
        EXPECT_EQ(inflate_raw(joined, expected.size()), expected);
    }
}

TEST(KeepStreamOpen, BytesThatAreNoWholeStreamAreRefused) {
    const std::string stream = whole_stream(texts(50000, 5, false), 6);
    // Nothing at all, a stream cut halfway, and a first byte whose block type bits are 11, which
    // deflate reserves.
    for (const std::string& bytes :
         {std::string(), stream.substr(0, stream.size() / 2), std::string("\xff\xff\xff\xff", 4)}) {
        // Offset 4 skips "kept"; with empty bytes it equals the buffer's size.
        std::string out = "kept" + bytes;
        EXPECT_THROW(keep_stream_open(out, 4), Error);
    }
}

}  // namespace
}  // namespace yov
