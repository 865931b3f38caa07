/*
 * Compares 64 bytes at once with four byte values and returns the matches as one 64-bit mask,
 * sixteen bytes a step with SSE2, otherwise eight in plain integer arithmetic.
 * SpecialBytes::load() fetches such a mask when next() runs past the block it holds, and next()
 * then only shifts and counts bits.
 */
#include "special_bytes.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace yov {

namespace {

constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::size_t kBlock = 64;

// The high bit of each zero byte of the word, and of no other.
constexpr std::uint64_t zero_bytes(std::uint64_t word) {
    // Adding 0x7F sets a byte's high bit when any of its low seven bits is set. Those are masked
    // out first, so no carry reaches the next byte.
    return ~(((word & ~kHighBits) + ~kHighBits) | word | ~kHighBits);
}

// The high bits of the eight bytes gathered into the low eight bits, byte i to bit i.
constexpr std::uint64_t gather_high_bits(std::uint64_t marks) {
    // The mark of byte i, shifted to bit 8i, is multiplied up to bit 56 + i: byte 2 goes from bit
    // 16 to bit 58, then down to bit 2. No two partial products share a bit, so nothing carries.
    return ((marks >> 7) * 0x0102040810204080ULL) >> 56;
}

}  // namespace

std::uint64_t special_byte_bits_by_words(const char* block, const std::array<char, 4>& values) {
    static_assert(std::endian::native == std::endian::little,
                  "the bytes of a word are taken from its low end");
    std::array<std::uint64_t, 4> patterns{};
    for (std::size_t i = 0; i < values.size(); ++i)
        patterns[i] = kLowBits * static_cast<unsigned char>(values[i]);
    std::uint64_t bits = 0;
    for (std::size_t at = 0; at < kBlock; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, block + at, sizeof word);
        const std::uint64_t marks = zero_bytes(word ^ patterns[0]) |
                                    zero_bytes(word ^ patterns[1]) |
                                    zero_bytes(word ^ patterns[2]) | zero_bytes(word ^ patterns[3]);
        bits |= gather_high_bits(marks) << at;
    }
    return bits;
}

#if defined(__SSE2__) || defined(_M_X64)

std::uint64_t special_byte_bits(const char* block, const std::array<char, 4>& values) {
    const __m128i a = _mm_set1_epi8(values[0]);
    const __m128i b = _mm_set1_epi8(values[1]);
    const __m128i c = _mm_set1_epi8(values[2]);
    const __m128i d = _mm_set1_epi8(values[3]);
    std::uint64_t bits = 0;
    for (std::size_t at = 0; at < kBlock; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
        const __m128i equal =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, a), _mm_cmpeq_epi8(bytes, b)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, c), _mm_cmpeq_epi8(bytes, d)));
        // Widened before the shift, since at reaches 48.
        bits |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(equal)))
                << at;
    }
    return bits;
}

#else

std::uint64_t special_byte_bits(const char* block, const std::array<char, 4>& values) {
    return special_byte_bits_by_words(block, values);
}

#endif

void SpecialBytes::load(std::size_t at) {
    block_ = at;
    // May lie past the end of the piece: with size_ 100 and at 70 it is 134, and next() still
    // returns the end.
    block_end_ = at + kBlock;
    // next() loads only when at < size_, so the subtraction cannot wrap.
    if (size_ - at >= kBlock) {
        bits_ = special_byte_bits(begin_ + at, values_);
        return;
    }
    // The end of the piece, padded with zero bytes, which are never special.
    std::array<char, kBlock> tail{};
    std::memcpy(tail.data(), begin_ + at, size_ - at);
    bits_ = special_byte_bits(tail.data(), values_);
}

}  // namespace yov
