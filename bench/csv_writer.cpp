/*
 * Collects the cells of one row in fields_ and writes them as one line when the row ends. The
 * constructor fills that buffer with the headers first, so the header line takes the same path
 * through write_line() as the data. write_line() clears each field but keeps the column count, so
 * a cell left unset in a row comes out empty between its semicolons.
 */
#include "csv_writer.h"

#include <charconv>
#include <stdexcept>

namespace yov::bench {

CsvWriter::CsvWriter(const std::string& path, const std::vector<std::string>& headers)
    : path_(path), file_(std::fopen(path.c_str(), "wb")), fields_(headers) {
    if (file_ == nullptr)
        throw std::runtime_error("cannot create " + path);
    write_line();
}

CsvWriter::~CsvWriter() {
    if (file_ != nullptr)
        std::fclose(file_);
}

void CsvWriter::text(std::uint16_t column, const std::string& value) {
    if (column >= fields_.size())
        fields_.resize(column + 1);
    fields_[column] = value;
}

void CsvWriter::number(std::uint16_t column, double value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    text(column, std::string(buffer, result.ptr));
}

void CsvWriter::end_row() {
    write_line();
}

void CsvWriter::write_line() {
    line_.clear();
    for (std::size_t c = 0; c < fields_.size(); ++c) {
        if (c > 0)
            line_ += ';';
        const std::string& field = fields_[c];
        // A field such as 5" is written as "5""", its inner quote doubled.
        if (field.find_first_of(";\"\r\n") == std::string::npos) {
            line_ += field;
        } else {
            line_ += '"';
            for (const char ch : field) {
                if (ch == '"')
                    line_ += '"';
                line_ += ch;
            }
            line_ += '"';
        }
        fields_[c].clear();
    }
    line_ += "\r\n";
    if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size())
        throw std::runtime_error("cannot write " + path_);
}

void CsvWriter::close() {
    std::FILE* file = file_;
    // Cleared before the close, so the destructor does not close the file again when fclose
    // reports an error.
    file_ = nullptr;
    if (std::fclose(file) != 0)
        throw std::runtime_error("cannot write " + path_);
}

}  // namespace yov::bench
