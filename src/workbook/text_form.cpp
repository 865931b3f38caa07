#include "workbook/text_form.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "workbook/date_time.h"

namespace yov {

namespace {

constexpr double kTwoPow53 = 9007199254740992.0;

// The UTF-8 encodings of the White_Space characters. Each begins with a lead or ASCII byte, so
// a match at either end of the text is always a whole character, even next to invalid bytes.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// A printable ASCII byte starts and ends no white-space character; most texts end on one.
bool is_printable_ascii(char c) {
    return c > ' ' && static_cast<unsigned char>(c) < 0x80;
}

std::size_t leading_space(std::string_view text) {
    if (text.empty() || is_printable_ascii(text.front()))
        return 0;
    for (std::string_view ws : kWhiteSpace) {
        if (text.starts_with(ws))
            return ws.size();
    }
    return 0;
}

std::size_t trailing_space(std::string_view text) {
    if (text.empty() || is_printable_ascii(text.back()))
        return 0;
    for (std::string_view ws : kWhiteSpace) {
        if (text.ends_with(ws))
            return ws.size();
    }
    return 0;
}

// Python's float repr: the shortest round-trip digits, positional when the decimal exponent
// lies in [-4, 16), else scientific with a signed exponent of at least two digits.
std::string shortest_decimal(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e_pos = sci.find('e');
    if (e_pos == std::string_view::npos)
        return std::string(sci);  // not finite

    int exponent = 0;
    std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    if (exponent < -4 || exponent >= 16)
        return std::string(sci);

    const bool negative = sci.front() == '-';
    std::string digits;
    for (char c : sci.substr(0, e_pos)) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    std::string out = negative ? "-" : "";
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto int_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= int_digits) {
        out += digits;
        out.append(int_digits - digits.size(), '0');
        return out;
    }
    out += digits.substr(0, int_digits);
    out += '.';
    out += digits.substr(int_digits);
    return out;
}

}  // namespace

std::string format_number(double value) {
    if (std::trunc(value) == value && std::fabs(value) < kTwoPow53) {
        // +0.0 turns -0.0 into 0, which has no sign to print.
        return std::to_string(static_cast<std::int64_t>(value + 0.0));
    }
    return shortest_decimal(value);
}

std::string text_form(CellView value) {
    switch (value.kind()) {
        case CellKind::empty:
            return {};
        case CellKind::number:
            return format_number(value.as_number());
        case CellKind::text:
            return std::string(value.as_text());
        case CellKind::datetime: {
            const double serial = value.as_datetime_serial();
            if (serial >= 0.0 && serial < kLastDateTimeSerial)
                return format_datetime(serial);
            return format_number(serial);
        }
        case CellKind::boolean:
            return value.as_boolean() ? "TRUE" : "FALSE";
    }
    return {};
}

std::string_view trim(std::string_view text) {
    while (const std::size_t n = leading_space(text))
        text.remove_prefix(n);
    while (const std::size_t n = trailing_space(text))
        text.remove_suffix(n);
    return text;
}

std::string trimmed_text(CellView value) {
    // Texts are the bulk of the cells; trimming them in place spares a copy.
    if (value.is_text())
        return std::string(trim(value.as_text()));
    return std::string(trim(text_form(value)));
}

std::string normalize_artikelnr(CellView value) {
    if (value.is_empty())
        return {};
    return trimmed_text(value);
}

}  // namespace yov
