#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yov {

// The bytes of up to four values among 64 bytes at block: bit i is set when block[i] is one of
// them. The second is the same without vector instructions, where the processor has none that
// the first knows.
std::uint64_t special_byte_bits(const char* block, const std::array<char, 4>& values);
std::uint64_t special_byte_bits_by_words(const char* block, const std::array<char, 4>& values);

// Finds the bytes that give delimited text its structure (the delimiter, the quote and the two
// line-end bytes) in a piece of text, 64 bytes at a time. Fields are short, so a block holds
// several of them: each is found from the bits of its block, without going over its bytes
// again and without a branch per byte.
class SpecialBytes {
  public:
    // A delimiter given as a line-end byte leaves the quote and the line ends to look for.
    explicit SpecialBytes(char delimiter) : values_{delimiter, '"', '\n', '\r'} {}

    // Begins a new piece; the positions given to next() lie in it and never go back.
    void start(std::string_view piece) {
        begin_ = piece.data();
        size_ = piece.size();
        block_ = 0;
        block_end_ = 0;
        bits_ = 0;
    }

    // The first special byte at or after p, or the end of the piece when there is none.
    const char* next(const char* p) {
        auto at = static_cast<std::size_t>(p - begin_);
        for (;;) {
            if (at < block_end_) {
                const std::uint64_t ahead = bits_ >> (at - block_);
                if (ahead != 0)
                    return begin_ + at + std::countr_zero(ahead);
                at = block_end_;
            }
            if (at >= size_)
                return begin_ + size_;
            load(at);
        }
    }

  private:
    void load(std::size_t at);

    std::array<char, 4> values_;
    const char* begin_ = nullptr;
    std::size_t size_ = 0;
    // The block whose bits are held: [block_, block_end_) of the piece.
    std::size_t block_ = 0;
    std::size_t block_end_ = 0;
    std::uint64_t bits_ = 0;
};

}  // namespace yov
