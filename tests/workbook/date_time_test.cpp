#include "workbook/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace yov {
namespace {

struct FormatCase {
    double serial;
    const char* text;
};

TEST(FormatDatetime, CalendarAndTimeOfDay) {
    const FormatCase cases[] = {
        {0.0, "00:00:00"},
        {0.5, "12:00:00"},
        {0.75 + 30.0 / 86400, "18:00:30"},
        {1.0, "1900-01-01 00:00:00"},
        {31.0, "1900-01-31 00:00:00"},
        {59.0, "1900-02-28 00:00:00"},
        {60.0, "1900-02-29 00:00:00"},
        {60.25, "1900-02-29 06:00:00"},
        {61.0, "1900-03-01 00:00:00"},
        {36526.75, "2000-01-01 18:00:00"},
        {45000.5, "2023-03-15 12:00:00"},
        {2958465.0, "9999-12-31 00:00:00"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(format_datetime(c.serial), c.text) << "serial " << c.serial;
    }
}

TEST(FormatDatetime, CutsToTheSecond) {
    const FormatCase cases[] = {
        // 1.5 s past midnight: cut, not rounded, to the second.
        {40000.0 + 1.5 / 86400, "2009-07-06 00:00:01"},
        {40000.0 + 1.9994 / 86400, "2009-07-06 00:00:01"},
        {40000.0 + 1.9996 / 86400, "2009-07-06 00:00:01"},
        {0.5 + 0.9999 / 86400, "12:00:00"},
        // Float noise just below a whole second still reads as that second.
        {40000.0 + 0.99999999 / 86400, "2009-07-06 00:00:01"},
        {44197.0 + 59.9999999 / 86400, "2021-01-01 00:01:00"},
        {2958000.0 + 43201.0 / 86400, "9998-09-22 12:00:01"},
        // Microseconds before midnight are no float noise: the day and its last second stay.
        {44197.999999999, "2021-01-01 23:59:59"},
        {59.9999999999, "1900-02-28 23:59:59"},
        {0.9999999999, "23:59:59"},
        {2958465.99998843, "9999-12-31 23:59:59"},
        // Noise below the next midnight carries into the next day, but a time-only value
        // stays one.
        {std::nextafter(44198.0, 0.0), "2021-01-02 00:00:00"},
        {std::nextafter(1.0, 0.0), "23:59:59"},
        // The very last representable instant stays within 9999.
        {std::nextafter(kLastDateTimeSerial, 0.0), "9999-12-31 23:59:59"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(format_datetime(c.serial), c.text) << "serial " << c.serial;
    }
}

TEST(FormatDatetime, EverySecondOfADayReadsBack) {
    // Each whole second, stored as the nearest double, must print as itself at the start,
    // the middle and the end of the calendar.
    for (const double day : {0.0, 45000.0, 2958000.0}) {
        for (int second = 0; second < 86'400; second += 7) {
            const std::string text = format_datetime(day + second / 86'400.0);
            const int hh = second / 3600;
            const int mm = second / 60 % 60;
            const int ss = second % 60;
            char expected[16];
            std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", hh, mm, ss);
            ASSERT_EQ(text.substr(text.size() - 8), expected) << "day " << day;
        }
    }
}

struct IsoCase {
    const char* iso;
    std::optional<double> serial;
};

TEST(SerialFromIso, AcceptedForms) {
    const IsoCase cases[] = {
        {"1900-01-01", 1.0},
        {"1900-02-28", 59.0},
        {"1900-02-29", 60.0},
        {"1900-03-01", 61.0},
        {"2000-02-29", 36585.0},
        {"2023-03-15", 45000.0},
        {"9999-12-31", 2958465.0},
        {"2023-03-15T12:00:00", 45000.5},
        {"2023-03-15 12:00:00", 45000.5},
        {"2023-03-15T06:00:00Z", 45000.25},
        {"2023-03-15T06:00:00+02:00", 45000.25},
        {"2023-03-15T06:00:00-0530", 45000.25},
        {"2023-03-15T00:00:01.5", 45000.0 + 1.5 / 86400},
        {"2023-03-15T00:00:00.250000000001", 45000.0 + 0.25 / 86400},
        {"12:00:00", 0.5},
        {"00:00:00", 0.0},
        {"18:00:00.000", 0.75},
    };
    for (const IsoCase& c : cases) {
        const std::optional<double> serial = serial_from_iso(c.iso);
        ASSERT_TRUE(serial.has_value()) << c.iso;
        EXPECT_NEAR(*serial, *c.serial, 1e-9) << c.iso;
    }
}

TEST(SerialFromIso, RejectsInvalidText) {
    const char* cases[] = {
        "",
        "garbage",
        "2021-02-30",
        "2021-04-31",
        "2100-02-29",
        "2021-13-01",
        "2021-00-10",
        "2021-01-00",
        "1899-12-31",
        "1899-12-30T12:00:00",
        "10000-01-01",
        "2021-1-01",
        "2021-01-01T",
        "2021-01-01T24:00:00",
        "2021-01-01T10:60:00",
        "2021-01-01T10:00:60",
        "2021-01-01T10:00",
        "2021-01-01T10:00:00.",
        "2021-01-01T10:00:00+",
        "2021-01-01T10:00:00+2:00",
        "2021-01-01 extra",
        " 2021-01-01",
        "2021-01-01x",
        "12:00",
        "25:00:00",
        "12:00:00Z junk",
        "-2021-01-01",
    };
    for (const char* iso : cases) {
        EXPECT_FALSE(serial_from_iso(iso).has_value()) << iso;
    }
}

TEST(SerialFromIso, InvertsFormatOverTheWholeCalendar) {
    // Every 97th day from 1900 to 9999, plus the days around the fictitious leap day.
    const auto last_day = static_cast<int>(kLastDateTimeSerial);
    for (int day = 1; day < last_day; day += (day < 70 ? 1 : 97)) {
        const double serial = day + 0.5 + 17.0 / 86400;
        const std::string text = format_datetime(serial);
        const std::optional<double> back = serial_from_iso(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_NEAR(*back, serial, 1e-6) << text;
    }
}

}  // namespace
}  // namespace yov
