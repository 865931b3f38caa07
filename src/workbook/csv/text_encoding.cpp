#include "text_encoding.h"

#include <array>
#include <cstring>

namespace yov {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Code points of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Past the ASCII from p a word at a time: the first eight-byte word that holds a byte that is no
// ASCII, or the last few bytes before end.
template <typename Byte>
const Byte* skip_ascii_words(const Byte* p, const Byte* end) {
    while (end - p >= 16) {
        std::array<std::uint64_t, 2> words{};
        std::memcpy(words.data(), p, sizeof words);
        if (((words[0] | words[1]) & kHighBits) != 0)
            break;
        p += 16;
    }
    while (end - p >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        if ((word & kHighBits) != 0)
            break;
        p += 8;
    }
    return p;
}

}  // namespace

bool Utf8Validator::feed(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (valid_ && p < end) {
        if (pending_ == 0) {
            // Text is mostly ASCII: skip it a word at a time.
            p = skip_ascii_words(p, end);
            if (p == end)
                break;
            const unsigned char c = *p++;
            if (c < 0x80)
                continue;
            ascii_only_ = false;
            low_ = 0x80;
            high_ = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                pending_ = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                pending_ = 2;
                if (c == 0xE0)
                    low_ = 0xA0;
                if (c == 0xED)
                    high_ = 0x9F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                pending_ = 3;
                if (c == 0xF0)
                    low_ = 0x90;
                if (c == 0xF4)
                    high_ = 0x8F;
            } else {
                valid_ = false;
            }
            continue;
        }
        const unsigned char c = *p++;
        if (c < low_ || c > high_) {
            valid_ = false;
        } else {
            --pending_;
            low_ = 0x80;
            high_ = 0xBF;
        }
    }
    return valid_;
}

void append_windows_1252_as_utf8(std::string_view bytes, std::string& out) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        // ASCII stays as it is, and most text is ASCII: it is copied a run at a time.
        const char* const run = p;
        p = skip_ascii_words(p, end);
        while (p < end && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        out.append(run, p);
        if (p == end)
            return;
        const auto c = static_cast<unsigned char>(*p++);
        const char32_t code = c < 0xA0 ? kWindows1252High[c - 0x80] : c;
        if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | code >> 6));
        } else {
            out.push_back(static_cast<char>(0xE0 | code >> 12));
            out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace yov
