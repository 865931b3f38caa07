#include "xlsx_writer/workbook_writer.h"

#include <algorithm>
#include <cstdint>

namespace yov {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026, one UTF-16 unit

struct Decoded {
    char32_t code_point;  // kReplacement for an invalid sequence
    std::size_t length;   // bytes taken, at least 1
    bool valid = true;
};

// One character at the start of a non-empty text. An invalid sequence takes its longest
// prefix that could still begin a valid one, so that one bad byte costs one replacement.
Decoded decode(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t cp = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0;  // overlong
        } else if (lead == 0xED) {
            high = 0x9F;  // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;  // overlong
        } else if (lead == 0xF4) {
            high = 0x8F;  // above U+10FFFF
        }
    } else {
        return {kReplacement, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) {
            return {kReplacement, i, false};
        }
        const std::uint8_t next = byte(i);
        if (next < low || next > high) {
            return {kReplacement, i, false};
        }
        low = 0x80;
        high = 0xBF;
        cp = (cp << 6) | (next & 0x3F);
    }
    return {cp, length};
}

bool xml_can_carry(char32_t cp) {
    if (cp < 0x20) {
        return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    }
    return cp != 0xFFFE && cp != 0xFFFF;
}

std::size_t utf16_units(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

}  // namespace

std::string cell_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() < kCellTextBudgetBytes ? text.size() : kCellTextBudgetBytes);
    std::size_t units = 0;
    std::size_t last_char_start = 0;  // where the last character written begins in out
    while (!text.empty()) {
        const Decoded d = decode(text);
        const std::string_view bytes = text.substr(0, d.length);
        text.remove_prefix(d.length);
        if (!xml_can_carry(d.code_point)) {
            continue;
        }
        const std::size_t u = utf16_units(d.code_point);
        if (units + u > kMaxCellUnits) {
            out.resize(last_char_start);
            out += kEllipsis;
            return out;
        }
        units += u;
        last_char_start = out.size();
        out += d.valid ? bytes : kReplacementUtf8;
    }
    return out;
}

std::uint64_t cell_xml_bytes_bound(std::string_view text) {
    // The escapes of the sheet writer: "&amp;", "&lt;", "&gt;", and "_x000D_" for a carriage
    // return, which XML would read as a line feed.
    constexpr std::uint64_t kCarriageReturnBytes = 7;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c >= 0x80) {
            // Valid UTF-8 keeps its bytes; an invalid sequence becomes one U+FFFD.
            const Decoded d = decode(text.substr(i));
            bytes += !d.valid                      ? kReplacementUtf8.size()
                     : xml_can_carry(d.code_point) ? d.length
                                                   : 0;
            i += d.length;
            continue;
        }
        bytes += c == '&'               ? 5
                 : c == '<' || c == '>' ? 4
                 : c == '\r'            ? kCarriageReturnBytes
                 : xml_can_carry(c)     ? 1
                                        : 0;
        ++i;
    }
    if (text.size() > kMaxCellUnits) {
        // A text cut to fit may end in "…" where a one-byte character stood.
        bytes += kEllipsis.size();
    }
    // What is kept of a cut text: kMaxCellUnits code units at most, none taking more bytes than
    // an escaped carriage return, and the ellipsis.
    constexpr std::uint64_t kMostBytes = kMaxCellUnits * kCarriageReturnBytes + kEllipsis.size();
    return std::min(bytes, kMostBytes);
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

}  // namespace yov
