#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "row_writer.h"

namespace yov::bench {

// A semicolon-separated text file with CRLF line ends, as an ERP exports a table: a header line,
// then one line per row; numbers written in their shortest form, fields quoted only when they
// hold a semicolon, a quote or a line break. Throws std::runtime_error on a write error.
class CsvWriter final : public RowWriter {
  public:
    CsvWriter(const std::string& path, const std::vector<std::string>& headers);
    ~CsvWriter() override;
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    void text(std::uint16_t column, const std::string& value) override;
    void number(std::uint16_t column, double value) override;
    void end_row() override;
    void close() override;

  private:
    void write_line();

    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<std::string> fields_;
    std::string line_;
};

}  // namespace yov::bench
