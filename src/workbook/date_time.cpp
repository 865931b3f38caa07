#include "workbook/date_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace yov {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {era * 400 + yoe + (m <= 2 ? 1 : 0), m, d};
}

constexpr std::int64_t kEpoch = days_from_civil(1899, 12, 30);

constexpr bool is_leap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr unsigned days_in_month(std::int64_t y, unsigned m) {
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Spreadsheets count 1900 as a leap year: serials up to 59 lie one day later than the plain
// day count from 1899-12-30 says, and serial 60 is a day that never was.
CivilDate date_of_day(std::int64_t day) {
    if (day == 60)
        return {1900, 2, 29};
    return civil_from_days(kEpoch + day + (day < 60 ? 1 : 0));
}

std::int64_t day_of_date(std::int64_t y, unsigned m, unsigned d) {
    if (y == 1900 && m == 2 && d == 29)
        return 60;
    const std::int64_t n = days_from_civil(y, m, d) - kEpoch;
    return n <= 60 ? n - 1 : n;
}

// A cursor over the text for the strict fixed-width ISO 8601 fields.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool take(char c) {
        if (!peek(c))
            return false;
        ++pos_;
        return true;
    }
    bool digit_ahead() const {
        return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
    }
    // Exactly `width` digits.
    bool number(int width, int& out) {
        out = 0;
        for (int i = 0; i < width; ++i) {
            if (!digit_ahead())
                return false;
            out = out * 10 + (text_[pos_++] - '0');
        }
        return true;
    }
    // One or more digits after a decimal point, as a fraction; digits past nanoseconds only
    // need to be digits.
    bool fraction(double& out) {
        if (!digit_ahead())
            return false;
        std::int64_t nanos = 0;
        int used = 0;
        while (digit_ahead()) {
            if (used < 9) {
                nanos = nanos * 10 + (text_[pos_] - '0');
                ++used;
            }
            ++pos_;
        }
        for (; used < 9; ++used)
            nanos *= 10;
        out = static_cast<double>(nanos) / 1e9;
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// "HH:MM:SS[.fff]" as a fraction of a day.
bool parse_time(Scanner& in, double& day_fraction) {
    int h = 0;
    int m = 0;
    int s = 0;
    if (!in.number(2, h) || !in.take(':') || !in.number(2, m) || !in.take(':') ||
        !in.number(2, s)) {
        return false;
    }
    if (h > 23 || m > 59 || s > 59)
        return false;
    double fraction = 0.0;
    if (in.take('.') && !in.fraction(fraction))
        return false;
    day_fraction = (h * 3600.0 + m * 60.0 + s + fraction) / 86400.0;
    return true;
}

// "Z", "+hh:mm", "-hh:mm", "+hhmm" or nothing; the zone itself is not applied.
bool skip_zone(Scanner& in) {
    if (in.take('Z'))
        return true;
    if (!in.take('+') && !in.take('-'))
        return true;
    int h = 0;
    int m = 0;
    if (!in.number(2, h))
        return false;
    in.take(':');
    return in.number(2, m) && h <= 23 && m <= 59;
}

}  // namespace

std::optional<double> serial_from_iso(std::string_view iso) {
    Scanner in(iso);
    int y = 0;
    int mo = 0;
    int d = 0;
    Scanner probe = in;
    int ignored = 0;
    const bool time_only = probe.number(2, ignored) && probe.peek(':');
    if (time_only) {
        double fraction = 0.0;
        if (!parse_time(in, fraction) || !in.at_end())
            return std::nullopt;
        return fraction;
    }
    if (!in.number(4, y) || !in.take('-') || !in.number(2, mo) || !in.take('-') ||
        !in.number(2, d)) {
        return std::nullopt;
    }
    if (y < 1900 || mo < 1 || mo > 12 || d < 1)
        return std::nullopt;
    const bool fictitious_leap_day = y == 1900 && mo == 2 && d == 29;
    if (d > static_cast<int>(days_in_month(y, mo)) && !fictitious_leap_day)
        return std::nullopt;
    double serial = static_cast<double>(day_of_date(y, mo, d));
    if (in.take('T') || in.take(' ')) {
        double fraction = 0.0;
        if (!parse_time(in, fraction) || !skip_zone(in))
            return std::nullopt;
        serial += fraction;
    }
    if (!in.at_end() || serial >= kLastDateTimeSerial)
        return std::nullopt;
    return serial;
}

std::string format_datetime(double serial) {
    auto day = static_cast<std::int64_t>(std::floor(serial));
    // A time typed to the second is stored as the nearest double, which lies below the exact
    // value as often as above it. Cutting must not lose that second, so only the binary error
    // of the serial itself is allowed for; any larger fraction of a second is cut.
    const double slack = 2.0 * (std::nextafter(serial, kLastDateTimeSerial) - serial) * 86'400.0;
    auto seconds = static_cast<std::int64_t>(
        std::floor((serial - static_cast<double>(day)) * 86'400.0 + slack));
    if (seconds >= kSecondsPerDay) {
        if (day < 1) {
            seconds = kSecondsPerDay - 1;
        } else {
            ++day;
            seconds -= kSecondsPerDay;
        }
    }
    // A carry at the very end of 9999 would give a year no date format can show.
    if (day >= static_cast<std::int64_t>(kLastDateTimeSerial)) {
        day = static_cast<std::int64_t>(kLastDateTimeSerial) - 1;
        seconds = kSecondsPerDay - 1;
    }
    const int hh = static_cast<int>(seconds / 3600);
    const int mm = static_cast<int>(seconds / 60 % 60);
    const int ss = static_cast<int>(seconds % 60);
    char buffer[32];
    if (day < 1) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hh, mm, ss);
    } else {
        const CivilDate date = date_of_day(day);
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02d:%02d:%02d",
                      static_cast<long long>(date.year), date.month, date.day, hh, mm, ss);
    }
    return buffer;
}

}  // namespace yov
