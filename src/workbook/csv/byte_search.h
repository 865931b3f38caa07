#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace yov {

// Finds the first of up to three byte values in a run of text, eight bytes at a time: fields
// are short and the bytes that end them few, so a word holds a field's end more often than not
// and the search takes no branch per byte.
class ByteSearch {
  public:
    // Looks for a, b and c; a value given twice is simply looked for once.
    constexpr ByteSearch(char a, char b, char c)
        : a_(broadcast(a)), b_(broadcast(b)), c_(broadcast(c)), a8_(a), b8_(b), c8_(c) {}

    // The first byte in [p, end) that is one of the three; end when none is.
    const char* find(const char* p, const char* end) const {
        static_assert(std::endian::native == std::endian::little,
                      "the first matching byte is taken from the word's low end");
        while (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t found =
                zero_bytes(word ^ a_) | zero_bytes(word ^ b_) | zero_bytes(word ^ c_);
            if (found != 0)
                return p + std::countr_zero(found) / 8;
            p += 8;
        }
        while (p < end && *p != a8_ && *p != b8_ && *p != c8_)
            ++p;
        return p;
    }

  private:
    static constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
    static constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

    static constexpr std::uint64_t broadcast(char c) {
        return kLowBits * static_cast<unsigned char>(c);
    }
    // The high bit of every zero byte set. A borrow may also mark a byte above a zero byte, never
    // one below the lowest, so the lowest mark is always a zero byte.
    static constexpr std::uint64_t zero_bytes(std::uint64_t word) {
        return (word - kLowBits) & ~word & kHighBits;
    }

    std::uint64_t a_;
    std::uint64_t b_;
    std::uint64_t c_;
    char a8_;
    char b8_;
    char c8_;
};

}  // namespace yov
