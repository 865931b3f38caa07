#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "workbook/cell_view.h"

namespace yov {

// The content of one worksheet cell as read. An empty cell is distinct from the empty text.
// Numbers are always finite. A date-time is held as its serial in the 1900 date system
// (days since 1899-12-30, with the spreadsheet's fictitious 1900-02-29 as serial 60), so that
// workbooks of both date systems compare alike.
class CellValue {
  public:
    using Kind = CellKind;

    CellValue() = default;
    static CellValue number(double value) {
        return CellValue(Storage(std::in_place_index<1>, value));
    }
    static CellValue text(std::string value) {
        return CellValue(Storage(std::in_place_index<2>, std::move(value)));
    }
    static CellValue datetime(double serial) {
        return CellValue(Storage(std::in_place_index<3>, DateTime{serial}));
    }
    static CellValue boolean(bool value) {
        return CellValue(Storage(std::in_place_index<4>, value));
    }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool is_empty() const { return kind() == Kind::empty; }
    bool is_text() const { return kind() == Kind::text; }

    // Each accessor requires the matching kind.
    double as_number() const { return std::get<1>(value_); }
    const std::string& as_text() const { return std::get<2>(value_); }
    double as_datetime_serial() const { return std::get<3>(value_).serial; }
    bool as_boolean() const { return std::get<4>(value_); }

    // The value read in place, for the functions that read table cells and values alike.
    operator CellView() const;  // NOLINT(google-explicit-constructor)

    // Equal when of the same kind and value: numbers by numeric value (7 and 7.0 are equal,
    // a number never equals a text), texts by exact text; all empty cells are equal.
    friend bool operator==(const CellValue& a, const CellValue& b) { return a.value_ == b.value_; }

  private:
    struct DateTime {
        double serial;
        friend bool operator==(DateTime a, DateTime b) { return a.serial == b.serial; }
    };
    using Storage = std::variant<std::monostate, double, std::string, DateTime, bool>;
    explicit CellValue(Storage value) : value_(std::move(value)) {}

    Storage value_;
};

// A hash that agrees with operator== (0.0 and -0.0 hash alike), for values and views alike.
struct CellValueHash {
    std::size_t operator()(CellView value) const noexcept;
};

}  // namespace yov
