/*
 * Turns a string that may spell characters as seven-character escapes into plain UTF-8. One pass
 * from left to right asks at each position whether an escape starts there, joins surrogate halves
 * and appends the character; bytes outside escapes are copied as they stand. What has been written
 * out is not scanned again, so "_x005F_x000D_" gives the literal text "_x000D_" and not a carriage
 * return.
 */
#include "string_escapes.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace yov {

namespace {

// The code unit of an escape "_xHHHH_" at the start of text.
std::optional<std::uint32_t> escape_at(std::string_view text) {
    if (text.size() < 7 || text[0] != '_' || (text[1] != 'x' && text[1] != 'X') || text[6] != '_') {
        return std::nullopt;
    }
    std::uint32_t unit = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const char c = text[i];
        unit <<= 4;
        if (c >= '0' && c <= '9') {
            unit |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            unit |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            unit |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return unit;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

void decode_escapes(std::string& text) {
    if (text.find("_x") == std::string::npos && text.find("_X") == std::string::npos)
        return;
    std::string out;
    // The result cannot outgrow this: one escape of 7 bytes yields at most 3, and a pair of 14
    // yields 4.
    out.reserve(text.size());
    const std::string_view in(text);
    for (std::size_t i = 0; i < in.size();) {
        const auto unit = escape_at(in.substr(i));
        if (!unit) {
            out.push_back(in[i++]);
            continue;
        }
        i += 7;
        std::uint32_t cp = *unit;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The low half must follow at once. D83D then DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            const auto low = escape_at(in.substr(i));
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                i += 7;
            } else {
                // Only the first escape is used up here, so whatever follows it is read afresh on
                // the next turn.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    // The view still points into text, so text may be replaced only once the loop is done.
    text = std::move(out);
}

}  // namespace yov
