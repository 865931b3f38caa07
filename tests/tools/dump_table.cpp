// Prints the table that read_excel_file gives for a workbook as JSON lines, for comparing this
// reader with another one:
//   {"sheet": NAME}
//   {"headers": [NAME, ...]}
//   [[KIND, VALUE], ...]          one line per data row
// with KIND one of "empty", "number", "text", "boolean", "datetime". A number is written as the
// shortest decimal that reads back as the same double; a date-time as [KIND, SERIAL, TEXT FORM].
// A read failure prints {"error": MESSAGE} and exits with status 1.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "workbook/error.h"
#include "workbook/text_form.h"
#include "workbook/xlsx_reader.h"

namespace {

void put_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

void put_double(std::string& out, double value) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void put_cell(std::string& out, yov::CellView cell) {
    using Kind = yov::CellKind;
    switch (cell.kind()) {
        case Kind::empty:
            out += R"(["empty",null])";
            break;
        case Kind::number:
            out += R"(["number",)";
            put_double(out, cell.as_number());
            out += ']';
            break;
        case Kind::text:
            out += R"(["text",)";
            put_string(out, cell.as_text());
            out += ']';
            break;
        case Kind::boolean:
            out += cell.as_boolean() ? R"(["boolean",true])" : R"(["boolean",false])";
            break;
        case Kind::datetime:
            out += R"(["datetime",)";
            put_double(out, cell.as_datetime_serial());
            out += ',';
            put_string(out, yov::text_form(cell));
            out += ']';
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: dump_table WORKBOOK\n", stderr);
        return 2;
    }
    std::string out;
    try {
        const yov::Table table = yov::read_excel_file(argv[1]);
        out = R"({"sheet":)";
        put_string(out, table.sheet_name);
        out += "}\n{\"headers\":[";
        for (std::size_t c = 0; c < table.column_count(); ++c) {
            if (c > 0)
                out += ',';
            put_string(out, table.headers[c]);
        }
        out += "]}\n";
        for (std::size_t r = 0; r < table.row_count(); ++r) {
            out += '[';
            for (std::size_t c = 0; c < table.column_count(); ++c) {
                if (c > 0)
                    out += ',';
                put_cell(out, table.at(r, c));
            }
            out += "]\n";
            if (out.size() > (1U << 20)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
    } catch (const yov::Error& error) {
        out.clear();
        out = R"({"error":)";
        put_string(out, error.what());
        out += "}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
