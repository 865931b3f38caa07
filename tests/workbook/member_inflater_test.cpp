// A zip member's deflate data inflated in reads of any size must give the member's bytes, and
// damaged data or data that breaks what the archive claims of the member must fail with the
// reason, however the compressed bytes arrive.
#include "member_inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "workbook/error.h"

namespace yov {
namespace {

// Sheet-like text with stretches of noise, so that the stream holds both kinds of block.
std::string sample(std::size_t size) {
    // The fixed seed gives the same text on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size) {
        if (random() % 5 == 0) {
            for (int i = 0; i < 300; ++i) {
                text += static_cast<char>(random());
            }
        } else {
            text += "<row r=\"" + std::to_string(random() % 100000) + "\"><c t=\"s\"><v>3</v></c>";
        }
    }
    // The last piece may run past size, by up to 299 bytes for a noise stretch, so the text is cut
    // back to the exact length the size claims rely on.
    text.resize(size);
    return text;
}

// Compresses the text to raw deflate data, as a zip member stores it: the negative window bits
// leave out zlib's own header and checksum.
std::string deflated(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, so one call with Z_FINISH takes the whole input
    // and must report the end of the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Drops the unused room after the data; left in, those zero bytes would follow the end of the
    // stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t crc_of(const std::string& text) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// Everything the inflater gives in reads of read_size, the compressed bytes handed over in
// pieces of at most feed_size.
std::string inflate_all(const std::string& compressed, MemberInflater::Claims claims,
                        std::size_t read_size, std::size_t feed_size) {
    std::size_t at = 0;
    MemberInflater inflater(
        "xl/worksheets/sheet1.xml", claims, [&](char* buffer, std::size_t size) {
            // The smallest of the room offered, the feed size and what remains. Once everything is
            // handed over this is 0, which tells the inflater that no input is left.
            const std::size_t count = std::min({size, feed_size, compressed.size() - at});
            std::memcpy(buffer, compressed.data() + at, count);
            at += count;
            return count;
        });
    std::string out;
    std::string buffer(read_size, '\0');
    while (const std::size_t got = inflater.read(buffer.data(), buffer.size())) {
        out.append(buffer, 0, got);
    }
    // The loop ended on a read of 0 bytes; asking once more must give 0 again rather than fail or
    // start over.
    EXPECT_EQ(inflater.read(buffer.data(), buffer.size()), 0u) << "bytes after the end";
    return out;
}

TEST(MemberInflater, GivesTheMemberWhateverTheReadAndFeedSizes) {
    const std::string text = sample(700000);
    const std::string compressed = deflated(text);
    struct Case {
        std::size_t read_size;
        std::size_t feed_size;
    };
    // The pairs set the two sizes against each other: single-byte reads from large feeds, 256 KiB
    // reads fed byte by byte, and a 1 MiB read with room for more than the 700000 bytes there are.
    for (const Case& c : {Case{1, 1 << 20}, Case{7, 3}, Case{256 * 1024, 1}, Case{4096, 65536},
                          Case{1 << 20, 1 << 20}}) {
        SCOPED_TRACE(::testing::Message()
                     << "reads of " << c.read_size << ", feeds of " << c.feed_size);
        EXPECT_EQ(inflate_all(compressed, {crc_of(text), text.size()}, c.read_size, c.feed_size),
                  text);
    }
    // An empty member, and a member whose archive records no claims.
    EXPECT_EQ(inflate_all(deflated(""), {0, 0}, 100, 100), "");
    EXPECT_EQ(inflate_all(compressed, {}, 65536, 65536), text);
}

TEST(MemberInflater, FailsOnDamagedDataAndBrokenClaims) {
    const std::string text = sample(300000);
    const std::string compressed = deflated(text);
    std::string bad_block = compressed;
    // Bits 1 and 2 of the first byte hold the type of the first block; setting both leaves the
    // final-block flag in bit 0 as it was.
    bad_block[0] = static_cast<char>(bad_block[0] | 0x06);  // block type 3, which deflate lacks
    struct Case {
        const char* what;
        std::string compressed;
        MemberInflater::Claims claims;
        const char* reason;
    };
    // The first three cases keep the data whole and break one claim each. The others carry no
    // claims, so their reason has to come from the deflate stream itself, not from a CRC or size
    // that fails to match.
    const Case cases[] = {
        {"a wrong CRC", compressed, {crc_of(text) ^ 1, text.size()}, "damaged: CRC error"},
        {"a size claimed short", compressed, {crc_of(text), text.size() - 1}, "not the 299999"},
        {"a size claimed long", compressed, {crc_of(text), text.size() + 1}, "not the 300001"},
        {"data cut short", compressed.substr(0, compressed.size() / 2), {}, "ends early"},
        {"data cut before its last byte",
         compressed.substr(0, compressed.size() - 1),
         {},
         "ends early"},
        {"no data", "", {}, "ends early"},
        {"an invalid block type", bad_block, {}, "invalid deflate data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t feed : {std::size_t{1} << 20, std::size_t{5}}) {
            try {
                inflate_all(c.compressed, c.claims, 65536, feed);
                ADD_FAILURE() << "no failure";
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find("xl/worksheets/sheet1.xml is damaged"),
                          std::string::npos)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            }
        }
    }
}

}  // namespace
}  // namespace yov
