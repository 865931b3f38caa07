// Chunks compressed side by side must join into one raw deflate stream that inflates to the
// input, with the CRC-32 of the whole, whatever the threads and the cuts.
#include "parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace yov {
namespace {

// Each test feeds a ParallelDeflate through add, ends it with finish, and looks at what reached
// the sink callback. The round-trip tests collect the sink's bytes in a string, inflate it with
// zlib and compare the result, the size and the checksum with input built from a fixed seed, so a
// failure repeats. The failure tests discard the output and expect an exception thrown in a maker
// or in the sink to come out of add or finish.
std::string inflate_raw(const std::string& compressed) {
    z_stream stream{};
    // Negative window bits select raw deflate: zlib expects no header and checks no trailer, so
    // the tests compare the CRC themselves.
    EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
    std::string out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int result = Z_OK;
    // A truncated stream cannot loop forever: with no input left and no progress made, inflate
    // returns Z_BUF_ERROR, which ends the loop and fails the Z_STREAM_END check.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END) << "the stream does not end where it should";
    // Input would be left over if a chunk before the last carried the final-block mark, since
    // inflate stops there.
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the stream";
    inflateEnd(&stream);
    return out;
}

// Text that compresses like sheet XML, with random stretches that do not.
std::string sample(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        if (random() % 4 == 0) {
            for (int i = 0; i < 200; ++i) {
                text += static_cast<char>(random());
            }
        } else {
            text += "<row r=\"" + std::to_string(random() % 100000) + "\"><c r=\"A1\" s=\"2\"/>";
        }
    }
    // The last step can overshoot by up to 199 random bytes, so the text is cut to the exact size.
    text.resize(size);
    return text;
}

TEST(ParallelDeflate, JoinedChunksInflateToTheInput) {
    struct Case {
        std::size_t size;
        std::size_t piece;  // bytes per add
        unsigned threads;
    };
    // Every third piece goes to another compressor, so streams of one to a few pieces end with
    // either.
    for (const Case& c :
         {Case{0, 1, 1}, Case{0, 1, 4}, Case{1, 1, 2}, Case{2, 1, 1}, Case{3, 1, 1}, Case{3, 1, 4},
          Case{100000, 7, 1}, Case{3000000, 1 << 20, 1}, Case{3000000, 1 << 20, 2},
          Case{5000000, 300000, 8}, Case{2500000, 65536, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes in pieces of " << c.piece << " on "
                                          << c.threads << " threads");
        const std::string input = sample(c.size, static_cast<unsigned>(c.size + c.threads));
        std::string compressed;
        ParallelDeflate deflate(c.threads, [&](std::string_view data) { compressed += data; });
        for (std::size_t at = 0; at < input.size(); at += c.piece) {
            std::string piece = input.substr(at, c.piece);
            deflate.add(piece);
            EXPECT_TRUE(piece.empty());
        }
        deflate.finish();
        EXPECT_EQ(inflate_raw(compressed), input);
        EXPECT_EQ(deflate.size(), input.size());
        EXPECT_EQ(deflate.crc(), crc32(0, reinterpret_cast<const Bytef*>(input.data()),
                                       static_cast<uInt>(input.size())));
    }
}

// Pieces made on the compressing threads, each compressed in parts as it grows past a
// megabyte, join with ready pieces in the order they were added.
TEST(ParallelDeflate, PiecesMadeOnTheThreadsJoinInOrder) {
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        const std::string input = sample(9000000, threads);
        // Pieces of 0, 1 and up to 3 MB, every third one given ready.
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        for (std::size_t at = 0, k = 0; at < input.size(); ++k) {
            // The sizes run 0, 700001, 1400002, 2100003, 2800004, 500005, 1200006, and the last is
            // cut from 1900007 to the 299979 bytes left. The empty first piece does not move at,
            // but k still advances, so the loop ends.
            const std::size_t size = std::min(input.size() - at, (k * 700001) % 3000000);
            pieces.emplace_back(at, size);
            at += size;
        }
        std::string compressed;
        ParallelDeflate deflate(threads, [&](std::string_view data) { compressed += data; });
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const auto [at, size] = pieces[k];
            if (k % 3 == 2) {
                std::string ready = input.substr(at, size);
                deflate.add(ready);
            } else {
                // The position and size are captured by value because the maker may run after this
                // iteration's variables are gone. The input is captured by reference and outlives
                // the compressor.
                deflate.add([&input, at, size](DeflatePiece& piece) {
                    for (std::size_t i = at; i < at + size; i += 1000) {
                        // The minimum keeps the last step inside this piece; a full 1000 bytes
                        // could repeat the start of the next one.
                        piece.text().append(input, i, std::min<std::size_t>(1000, at + size - i));
                        piece.compress_if_full();
                    }
                });
            }
            EXPECT_LE(deflate.pieces_written(), k + 1);
        }
        deflate.finish();
        EXPECT_EQ(inflate_raw(compressed), input);
        EXPECT_EQ(deflate.size(), input.size());
        EXPECT_EQ(deflate.crc(), crc32(0, reinterpret_cast<const Bytef*>(input.data()),
                                       static_cast<uInt>(input.size())));
        EXPECT_GE(deflate.pieces_written(), pieces.size());
    }
}

// Each piece begins with the text before it, as one stream over the whole would: rows said
// again in the next piece shrink to a few matches, whether the pieces are given ready or made
// on the threads.
TEST(ParallelDeflate, PiecesReferBackToTheTextBeforeThem) {
    std::mt19937 random(7);
    std::string block;
    while (block.size() < 20000) {
        block += "<c r=\"F" + std::to_string(random() % 1000000) + "\"><v>" +
                 std::to_string(random()) + "</v></c>";
    }
    block.resize(20000);
    std::string input;
    while (input.size() < 12000000) {
        input += block;
    }
    struct Case {
        unsigned threads;
        std::size_t piece;  // bytes per piece
        bool made;
    };
    for (const Case& c : {Case{1, 20000, false}, Case{4, 20000, false}, Case{12, 20000, false},
                          Case{1, 20000, true}, Case{6, 20000, true}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, pieces of " << c.piece
                                          << (c.made ? " made" : " ready"));
        std::string compressed;
        ParallelDeflate deflate(c.threads, [&](std::string_view data) { compressed += data; });
        for (std::size_t at = 0; at < input.size(); at += c.piece) {
            const std::size_t size = std::min(c.piece, input.size() - at);
            if (c.made) {
                deflate.add([&input, at, size](DeflatePiece& piece) {
                    for (std::size_t i = at; i < at + size; i += 1000) {
                        piece.text().append(input, i, std::min<std::size_t>(1000, at + size - i));
                        piece.compress_if_full();
                    }
                });
            } else {
                std::string ready = input.substr(at, size);
                deflate.add(ready);
            }
        }
        deflate.finish();
        EXPECT_EQ(inflate_raw(compressed), input);
        EXPECT_EQ(deflate.crc(), crc32(0, reinterpret_cast<const Bytef*>(input.data()),
                                       static_cast<uInt>(input.size())));
        // Begun empty, every piece would hold the block once more, a few kilobytes.
        EXPECT_LT(compressed.size(), input.size() / 50);
    }
}

// A piece longer than a part goes on in parts, each compressed as the text grows, set aside
// while the piece before is being made; the stream is the same on any number of threads.
TEST(ParallelDeflate, LongPiecesCompressedInPartsJoin) {
    const std::string input = sample(30000000, 10);
    std::vector<std::string> streams;
    for (const unsigned threads : {1u, 4u, 8u}) {
        SCOPED_TRACE(threads);
        std::string compressed;
        ParallelDeflate deflate(threads, [&](std::string_view data) { compressed += data; });
        for (std::size_t at = 0; at < input.size(); at += 10000000) {
            deflate.add([&input, at](DeflatePiece& piece) {
                std::size_t longest = 0;
                for (std::size_t i = at; i < at + 10000000; i += 1000) {
                    piece.text().append(input, i, 1000);
                    longest = std::max(longest, piece.text().size());
                    piece.compress_if_full();
                }
                EXPECT_LT(longest, 2000000u) << "a piece's text is held whole";
            });
        }
        deflate.finish();
        EXPECT_EQ(inflate_raw(compressed), input);
        EXPECT_EQ(deflate.crc(), crc32(0, reinterpret_cast<const Bytef*>(input.data()),
                                       static_cast<uInt>(input.size())));
        streams.push_back(compressed);
    }
    EXPECT_EQ(streams[1], streams[0]);
    EXPECT_EQ(streams[2], streams[0]);
}

// The workbook's sheets share one set of threads: each stream after a restart stands alone,
// whatever the pieces of the one before left in the threads' room.
TEST(ParallelDeflate, EachStreamAfterARestartInflatesAloneWithItsOwnCrcAndSize) {
    // A named array: MinGW's GCC gave the braced list's storage to the makers made in the loop.
    const std::array<std::size_t, 3> sizes{3000000, 0, 700000};
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::string compressed;
        ParallelDeflate deflate(threads, [&](std::string_view data) { compressed += data; });
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(size);
            const std::string input = sample(size, static_cast<unsigned>(size + threads));
            compressed.clear();
            for (std::size_t at = 0; at < input.size(); at += 250000) {
                deflate.add(
                    [&input, at](DeflatePiece& piece) { piece.text().append(input, at, 250000); });
            }
            deflate.finish();
            EXPECT_EQ(inflate_raw(compressed), input);
            EXPECT_EQ(deflate.size(), input.size());
            EXPECT_EQ(deflate.crc(), crc32(0, reinterpret_cast<const Bytef*>(input.data()),
                                           static_cast<uInt>(input.size())));
            EXPECT_EQ(deflate.pieces_written(), (input.size() + 249999) / 250000 + 1);
            deflate.restart();
        }
    }
}

TEST(ParallelDeflate, FailingMakerStopsTheStream) {
    for (const unsigned threads : {1u, 4u}) {
        ParallelDeflate deflate(threads, [](std::string_view) {});
        // Both add and finish are inside the lambda because a failure on another thread may
        // surface at a later call than the one that caused it.
        const auto write_all = [&] {
            for (int i = 0; i < 40; ++i) {
                deflate.add([i](DeflatePiece& piece) {
                    piece.text() = sample(100000, static_cast<unsigned>(i));
                    if (i == 5) {
                        throw std::runtime_error("no row");
                    }
                });
            }
            deflate.finish();
        };
        EXPECT_THROW(write_all(), std::runtime_error) << threads;
    }
}

TEST(ParallelDeflate, FailingSinkStopsTheStream) {
    for (const unsigned threads : {1u, 4u}) {
        int calls = 0;
        ParallelDeflate deflate(threads, [&](std::string_view) {
            // The count equals 2 just once, so the sink throws a single time and that one
            // exception has to reach the caller.
            if (++calls == 2) {
                throw std::runtime_error("disk full");
            }
        });
        const auto write_all = [&] {
            for (int i = 0; i < 40; ++i) {
                std::string piece = sample(100000, static_cast<unsigned>(i));
                deflate.add(piece);
            }
            deflate.finish();
        };
        EXPECT_THROW(write_all(), std::runtime_error) << threads;
    }
}

}  // namespace
}  // namespace yov
