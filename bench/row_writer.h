#pragma once

#include <cstdint>
#include <string>

namespace yov::bench {

// Where a generator writes a table row by row below its header row: a workbook or a text file.
class RowWriter {
  public:
    virtual ~RowWriter() = default;

    virtual void text(std::uint16_t column, const std::string& value) = 0;
    virtual void number(std::uint16_t column, double value) = 0;
    virtual void end_row() = 0;
    // Writes the file out; the writer takes no further cells. Throws std::runtime_error on a
    // write error.
    virtual void close() = 0;
};

}  // namespace yov::bench
