#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yov {

// Serials are counted in the 1900 date system as spreadsheets count them: serial 1 is
// 1900-01-01, serial 60 the fictitious 1900-02-29, serial 61 1900-03-01; the fraction is the
// time of day.
inline constexpr double kLastDateTimeSerial = 2958466.0;  // 10000-01-01 00:00:00, exclusive

// The serial of an ISO 8601 date, date-time or time-only text (as in a t="d" cell), or none
// when the text is no such value or lies outside 0 <= serial < kLastDateTimeSerial.
std::optional<double> serial_from_iso(std::string_view iso);

// "YYYY-MM-DD HH:MM:SS", or "HH:MM:SS" for a serial below 1. Requires
// 0 <= serial < kLastDateTimeSerial. The serial is cut, not rounded, to the second; only its
// own binary representation error is allowed for.
std::string format_datetime(double serial);

}  // namespace yov
