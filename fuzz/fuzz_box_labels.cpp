// Box labels, sort numbers and the text helpers on arbitrary bytes, each checked against a
// plain independent model of its rules. The first eight bytes double as a number and as a
// date-time serial for the text forms of those kinds.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "analysis/rma_box.h"
#include "workbook/cell_value.h"
#include "workbook/column_detection.h"
#include "workbook/date_time.h"
#include "workbook/text_form.h"

namespace {

// The input is written with its length rather than as a C string, because fuzz input may hold zero
// bytes that would cut the printout short. Aborting ends the run at the first broken rule.
void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "invariant broken: %s\ninput: '", what);
    std::fwrite(input.data(), 1, input.size(), stderr);
    std::fprintf(stderr, "'\n");
    std::abort();
}

void require(bool ok, const char* what, std::string_view input) {
    if (!ok)
        fail(what, input);
}

// One UTF-8 sequence decoded strictly (no overlongs, surrogates or values past U+10FFFF).
struct Decoded {
    char32_t code;
    std::size_t length;
};

// Reads only the sequence at the start of s. Empty text and a malformed sequence both give
// nullopt, so a caller looping over characters stops at either.
std::optional<Decoded> decode(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    // Plain char may be signed, so a byte from 0x80 up could compare as negative without this
    // cast.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return Decoded{lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // 0xC0 and 0xC1 are left out as leads because they could only begin overlong forms of ASCII.
    // The lead keeps its low bits, and least is the smallest code that needs this length.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (s.size() < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits: C2 A0 starts as 0x02, and (0x02 << 6) | 0x20 gives
        // 0xA0.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below 0x800; ED A0 80
    // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return Decoded{code, length};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Malformed bytes count as content, so they stop the trimming at whichever end they stand.
std::string_view model_trim(std::string_view s) {
    while (auto d = decode(s)) {
        if (!is_white_space(d->code))
            break;
        s.remove_prefix(d->length);
    }
    // UTF-8 is decoded forwards, so the end is trimmed by trying suffixes of one to three bytes;
    // the highest white space listed, U+3000, takes three. The suffix must be exactly one
    // character: for a text ending in C2 A0, k = 1 sees a lone A0 and fails, then k = 2 finds
    // U+00A0. Each removal starts the search again.
    for (bool removed = true; removed;) {
        removed = false;
        for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
            auto d = decode(s.substr(s.size() - k));
            if (d && d->length == k && is_white_space(d->code)) {
                s.remove_suffix(k);
                removed = true;
                break;
            }
        }
    }
    return s;
}

// The model reads labels the way the rules state them, on texts of digits rather than on
// machine integers: a label is cut at every "/", a piece is a sign and a run of digits inside
// white space, and numbers are compared as digit strings, so that no overflow can hide a
// difference from the parser's arithmetic.
struct ModelNumber {
    bool negative = false;
    std::string digits;  // without leading zeros; "0" for zero
};

// White space is allowed around the number but not between sign and digits: " +007 " gives "7",
// while "+ 7" gives nothing.
std::optional<ModelNumber> model_number_of(std::string_view piece) {
    piece = model_trim(piece);
    ModelNumber number;
    if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
        number.negative = piece[0] == '-';
        piece.remove_prefix(1);
    }
    // The test for empty is needed because all_of holds for an empty range, which would let a lone
    // sign pass as a number.
    if (piece.empty() ||
        !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::size_t first = piece.find_first_not_of('0');
    number.digits = first == std::string_view::npos ? "0" : std::string(piece.substr(first));
    // Zero has a single form, so "-0" and "0" compare as equal and compare can settle differing
    // signs at once.
    if (number.digits == "0")
        number.negative = false;
    return number;
}

// -1, 0 or 1 as a is below, equal to or above b.
int compare(const ModelNumber& a, const ModelNumber& b) {
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    // With no leading zeros, the longer digit string is the larger number. Text order alone would
    // put "9" above "10"; it is used only between equal lengths, where it agrees with numeric
    // order.
    int magnitude = a.digits.size() != b.digits.size()
                        ? (a.digits.size() < b.digits.size() ? -1 : 1)
                        : a.digits.compare(b.digits);
    magnitude = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
    // Below zero the order of magnitudes turns round: 12 is above 5, but -12 is below -5.
    return a.negative ? -magnitude : magnitude;
}

// The result is dereferenced unchecked because to_string gives an optional minus and at least one
// digit, which model_number_of always accepts.
ModelNumber model_literal(long long value) {
    return *model_number_of(std::to_string(value));
}

// Gives one piece more than there are slashes, empty ones included: "" gives one empty piece and
// "1/2/" gives "1", "2" and "".
std::vector<std::string_view> cut_at_slashes(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t slash = text.find('/', from);
        // When no slash is left, slash is npos and the count exceeds what remains, so substr takes
        // the rest of the text.
        pieces.push_back(text.substr(from, slash - from));
        if (slash == std::string_view::npos)
            return pieces;
        from = slash + 1;
    }
}

std::optional<yov::RmaBoxNumbers> model_parse(std::string_view text) {
    const std::vector<std::string_view> pieces = cut_at_slashes(text);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto current = model_number_of(pieces[0]);
    const auto total = model_number_of(pieces[1]);
    if (!current || !total)
        return std::nullopt;
    // The rule is 1 <= current <= total <= kMaxBoxTotal, so "0/2" and "3/2" both fail. Checking it
    // on digit strings keeps overlong numbers away from stoi below.
    if (compare(*current, model_literal(1)) < 0 || compare(*current, *total) > 0 ||
        compare(*total, model_literal(yov::kMaxBoxTotal)) > 0) {
        return std::nullopt;
    }
    return yov::RmaBoxNumbers{std::stoi(current->digits), std::stoi(total->digits)};
}

// The number before the first "/", held to the int64 range.
std::int64_t model_sort_number(std::string_view text) {
    const std::vector<std::string_view> pieces = cut_at_slashes(text);
    // Unlike model_parse, this accepts further slashes and never reads what follows the first one,
    // so "12/abc/7" gives 12. Without a slash the result is 0, even for a plain number.
    if (pieces.size() < 2)
        return 0;
    const auto number = model_number_of(pieces[0]);
    if (!number)
        return 0;
    const ModelNumber highest = model_literal(std::numeric_limits<std::int64_t>::max());
    if (compare(*number, highest) > 0)
        return std::numeric_limits<std::int64_t>::max();
    ModelNumber lowest{true, highest.digits};
    lowest.digits.back() = '8';  // the magnitude of the int64 minimum ends in 8, not 7
    // The minimum itself must be caught here too: its magnitude is one above the int64 maximum, so
    // stoll below could not hold it.
    if (compare(*number, lowest) <= 0)
        return std::numeric_limits<std::int64_t>::min();
    const std::int64_t magnitude = std::stoll(number->digits);
    return number->negative ? -magnitude : magnitude;
}

std::string model_lower(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        // Two characters outside ASCII are lowered to ASCII letters: U+0130 to "i" and U+212A to
        // "k", so the output can be shorter than the input. Other bytes from 0x80 up are copied
        // unchanged. Near the end substr gives fewer bytes, which simply do not match.
        if (s.substr(i, 2) == "\xC4\xB0") {
            out += 'i', i += 2;
        } else if (s.substr(i, 3) == "\xE2\x84\xAA") {
            out += 'k', i += 3;
        } else {
            const char ch = s[i++];
            out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        }
    }
    return out;
}

// Integral values below 2^53 as digits; otherwise the shortest round-trip digits, positional
// for 1e-4 <= |x| < 1e16 and with an exponent of at least two digits outside.
std::string model_number(double x) {
    // Below 2^53 the cast to int64 is exact. Negative zero also takes this branch and comes out as
    // "0".
    if (x == std::trunc(x) && std::fabs(x) < 9007199254740992.0) {
        return std::to_string(static_cast<std::int64_t>(x));
    }
    std::array<char, 64> buf{};
    // Without a precision, to_chars gives the fewest digits that read back to the same double. The
    // scientific form separates digits from exponent, so the layout can be built by hand below.
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific);
    std::string sci(buf.data(), res.ptr);
    std::string sign;
    if (sci[0] == '-')
        sign = "-", sci.erase(0, 1);
    const std::size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(sci.substr(e + 1));
    const double magnitude = std::fabs(x);
    if (magnitude >= 1e-4 && magnitude < 1e16) {
        std::string out;
        if (exponent < 0) {
            // 0.00125 is 1.25e-03: digits "125" and exponent -3 give two zeros after the point,
            // then the digits.
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
            // Whole numbers from 2^53 up to 1e16 arrive here: 9100000000000000 has digits "91" and
            // exponent 15, so 14 zeros are added.
            out = digits + std::string(exponent + 1 - digits.size(), '0');
        } else {
            // The point falls after exponent + 1 digits: 12.5 has digits "125" and exponent 1,
            // giving "12" and "5".
            out = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
        }
        return sign + out;
    }
    std::string mantissa = digits.substr(0, 1);
    // A single digit gets no point, so 1e16 becomes "1e+16" while 0.000015 becomes "1.5e-05".
    if (digits.size() > 1)
        mantissa += "." + digits.substr(1);
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    return sign + mantissa + exp_text;
}

// Does no bounds check: the caller must know that s holds pos + count characters. Both limits are
// inclusive.
bool digits_at(std::string_view s, std::size_t pos, std::size_t count, int low, int high) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return value >= low && value <= high;
}

// Needs eight characters from pos on, so callers check the text's size first.
bool is_time_of_day(std::string_view s, std::size_t pos) {
    return s[pos + 2] == ':' && s[pos + 5] == ':' && digits_at(s, pos, 2, 0, 23) &&
           digits_at(s, pos + 3, 2, 0, 59) && digits_at(s, pos + 6, 2, 0, 59);
}

void check_datetime(double serial, std::string_view input) {
    // Written as a negated range so that NaN, for which both comparisons are false, is turned away
    // as well.
    if (!(serial >= 0 && serial < yov::kLastDateTimeSerial))
        return;
    const std::string text = yov::format_datetime(serial);
    require(yov::text_form(yov::CellValue::datetime(serial)) == text, "datetime text_form", input);
    if (serial < 1) {
        // A serial below 1 is a time without a date, such as 0.5 for noon, and has only the eight
        // characters of the time.
        require(text.size() == 8 && is_time_of_day(text, 0), "time-only shape", input);
    } else {
        // The size is tested first, since the index reads after it rely on all 19 characters being
        // there.
        require(text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' &&
                    digits_at(text, 0, 4, 1900, 9999) && digits_at(text, 5, 2, 1, 12) &&
                    digits_at(text, 8, 2, 1, 31) && is_time_of_day(text, 11),
                "date-time shape", input);
    }
    // The last instant of a day may carry into the next one.
    if (serial >= 60 && serial < 61) {
        // The Gregorian calendar has no 29 February 1900, though the serial numbering counts one.
        // The check ends here, so nothing is asked of serial_from_iso for that date.
        require(text.compare(0, 10, "1900-02-29") == 0 || text == "1900-03-01 00:00:00",
                "serial 60 is 1900-02-29", input);
        return;
    }
    std::string iso = text;
    // Only the full form has a separator at index 10; a time-only text is read back as it stands.
    if (iso.size() == 19)
        iso[10] = 'T';
    const auto back = yov::serial_from_iso(iso);
    require(back.has_value(), "formatted date-time reads back", input);
    // The text holds whole seconds, so up to one second, 1/86400 of a day, may be lost. The extra
    // thousandth leaves room for floating-point error.
    require(std::fabs(*back - serial) <= 1.001 / 86400.0, "date-time round trip", input);
}

void check_number(double x, std::string_view input) {
    // Infinities and NaN have no digits and exponent for model_number to take apart.
    if (!std::isfinite(x))
        return;
    const std::string text = yov::format_number(x);
    require(text == model_number(x), "format_number form", input);
    // Exact equality is meant: the text must give back the same value, not a near one. Negative
    // zero passes because it compares equal to 0.
    require(std::strtod(text.c_str(), nullptr) == x, "format_number round trip", input);
    require(yov::text_form(yov::CellValue::number(x)) == text, "number text_form", input);
    require(!yov::validate_rma_box(yov::CellValue::number(x)), "a number is no box", input);
    require(yov::extract_rma_number(yov::CellValue::number(x)) == 0, "number sort number", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const yov::CellValue cell = yov::CellValue::text(std::string(input));

    const auto parsed = yov::parse_rma_box(input);
    const auto expected = model_parse(input);
    // Agreement on validity comes first, because the block below dereferences expected after
    // testing only parsed.
    require(parsed.has_value() == expected.has_value(), "validity of the label", input);
    require(yov::validate_rma_box(cell) == parsed.has_value(), "validate agrees with parse", input);
    if (parsed) {
        require(parsed->current == expected->current && parsed->total == expected->total,
                "numbers of the label", input);
        // Checks the bounds on the parser's own result, without relying on the model having
        // applied them.
        require(1 <= parsed->current && parsed->current <= parsed->total &&
                    parsed->total <= yov::kMaxBoxTotal,
                "bounds of a valid label", input);
        const std::string canonical = yov::canonical_box(parsed->current, parsed->total);
        require(canonical == std::to_string(parsed->current) + "/" + std::to_string(parsed->total),
                "canonical text", input);
        const auto again = yov::parse_rma_box(canonical);
        require(again && again->current == parsed->current && again->total == parsed->total,
                "canonical label parses back", input);
        require(yov::extract_rma_number(canonical) == parsed->current, "canonical sort number",
                input);
    }
    // Runs for invalid labels too, since a text such as "5/x" is no box but still has the sort
    // number 5.
    const std::int64_t sort_number = yov::extract_rma_number(input);
    require(sort_number == model_sort_number(input), "sort number", input);
    require(yov::extract_rma_number(cell) == sort_number, "sort number of the cell", input);

    const std::string_view trimmed = yov::trim(input);
    require(trimmed == model_trim(input), "trim", input);
    // Equal content would not show that the view points into the input rather than into some other
    // buffer, so the addresses are compared. An empty result is exempt, as it refers to no bytes.
    require(trimmed.empty() || (trimmed.data() >= input.data() &&
                                trimmed.data() + trimmed.size() <= input.data() + input.size()),
            "trim gives a piece of its argument", input);
    require(yov::text_form(cell) == input, "text_form of a text", input);
    require(yov::trimmed_text(cell) == trimmed, "trimmed_text", input);
    require(yov::normalize_artikelnr(cell) == trimmed, "normalize_artikelnr", input);
    require(yov::lower_for_matching(input) == model_lower(input), "lower_for_matching", input);

    if (size >= sizeof(double)) {
        double x = 0;
        // Copied rather than read through a cast pointer, since data need not be aligned for a
        // double.
        std::memcpy(&x, data, sizeof x);
        check_number(x, input);
        check_datetime(x, input);
    }
    // Few random doubles fall within the date-time range, so inputs that read as ISO text give
    // check_datetime a second source of serials.
    if (auto serial = yov::serial_from_iso(input)) {
        require(*serial >= 0 && *serial < yov::kLastDateTimeSerial, "ISO serial range", input);
        check_datetime(*serial, input);
    }

    // Covers the empty, boolean and date-time kinds; check_number makes the same demand of number
    // cells.
    for (const yov::CellValue& other :
         {yov::CellValue(), yov::CellValue::boolean(true), yov::CellValue::datetime(2.5)}) {
        require(!yov::validate_rma_box(other) && yov::extract_rma_number(other) == 0,
                "only a text is a box", input);
    }
    return 0;
}
