/*
 * Checks and decodes the characters of raw XML, giving up by exception wherever the result would
 * be in doubt. Checking works on bytes that may arrive in pieces and reports how far it got, while
 * decoding takes one complete text or attribute value. A cheap scan tells beforehand whether
 * decoding would change or refuse anything, so that a caller can use the raw bytes directly when
 * it would not. Decoding does not check the raw bytes' UTF-8 itself; it validates only the
 * characters that references name.
 */
#include "xml_characters.h"

#include <cstdint>
#include <cstring>

namespace yov {

namespace {

bool is_xml_char(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character of a reference's body ("amp", "#38", "#x26").
std::uint32_t referenced_char(std::string_view body) {
    if (body == "lt")
        return '<';
    if (body == "gt")
        return '>';
    if (body == "amp")
        return '&';
    if (body == "quot")
        return '"';
    if (body == "apos")
        return '\'';
    if (body.size() < 2 || body[0] != '#')
        throw UnsureXml{};
    // Only a lower-case x marks hexadecimal; in "#X26" the X is taken for a decimal digit and
    // refused.
    const bool hex = body[1] == 'x';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        throw UnsureXml{};
    std::uint32_t c = 0;
    for (const char d : digits) {
        std::uint32_t digit = 0;
        if (d >= '0' && d <= '9') {
            digit = static_cast<std::uint32_t>(d - '0');
        } else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f') {
            digit = static_cast<std::uint32_t>((d | 0x20) - 'a' + 10);
        } else {
            throw UnsureXml{};
        }
        c = c * (hex ? 16 : 10) + digit;
        // Tested after every digit, so c is at most 0x10FFFF before the next multiplication and
        // cannot wrap around 32 bits, however many digits follow.
        if (c > 0x10FFFF)
            throw UnsureXml{};
    }
    if (!is_xml_char(c))
        throw UnsureXml{};
    return c;
}

}  // namespace

// May say yes needlessly: a lone ']' in text counts, though only "]]>" is refused later. It must
// not say no where decode_xml_text would alter or reject the text.
bool needs_decoding(std::string_view raw, bool attribute) {
    for (const char c : raw) {
        if (c == '&' || c == '\r' || (attribute ? c == '\n' || c == '\t' : c == ']'))
            return true;
    }
    return false;
}

std::size_t check_xml_characters(const char* data, std::size_t size, bool final) {
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + i, sizeof word);
            // Passes eight bytes at once if all lie in 0x20 to 0x7F. Subtracting 0x20 sets the top
            // bit of a smaller byte (a tab, 0x09, becomes 0xE9), and or-ing in the word catches
            // bytes from 0x80 up. A borrow can only start at a byte that is itself flagged, so
            // none slips through; a flagged word is merely looked at bytewise.
            if ((((word - 0x2020202020202020ULL) | word) & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                throw UnsureXml{};
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong ones.
        // Two-byte sequences therefore need no range check below.
        if (c < 0xC2) {
            throw UnsureXml{};
        } else if (c < 0xE0) {
            length = 2;
            code = c & 0x1FU;
        } else if (c < 0xF0) {
            length = 3;
            code = c & 0x0FU;
        } else if (c < 0xF5) {
            length = 4;
            code = c & 0x07U;
        } else {
            throw UnsureXml{};
        }
        if (i + length > size) {
            if (final)
                throw UnsureXml{};
            // i stays at the lead byte, so the caller must pass the whole sequence again together
            // with the bytes that complete it.
            break;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(data[i + k]);
            if ((next & 0xC0) != 0x80)
                throw UnsureXml{};
            code = code << 6 | (next & 0x3FU);
        }
        // Overlong forms show up as values too small for their length: E0 80 80 decodes to 0,
        // which is below 0x800.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
                             code == 0xFFFF)) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            throw UnsureXml{};
        }
        i += length;
    }
    return i;
}

void decode_xml_text(std::string_view raw, bool attribute, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '&') {
            const std::size_t semicolon = raw.find(';', i + 1);
            // The limit leaves room for 11 characters between '&' and ';', ample for "#x10FFFF",
            // and refuses references padded with many zeros.
            if (semicolon == std::string_view::npos || semicolon - i > 12)
                throw UnsureXml{};
            // Appended directly, so a character given by reference escapes the white space rules
            // below: "&#10;" in an attribute stays a line feed, while a raw one becomes a space.
            append_utf8(out, referenced_char(raw.substr(i + 1, semicolon - i - 1)));
            i = semicolon;
        } else if (c == '\r') {
            out += attribute ? ' ' : '\n';
            // A CR LF pair counts as one line end and gives a single character.
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else if (attribute && (c == '\n' || c == '\t')) {
            out += ' ';
        } else if (!attribute && c == ']' && raw.substr(i, 3) == "]]>") {
            throw UnsureXml{};
        } else {
            out += c;
        }
    }
}

}  // namespace yov
