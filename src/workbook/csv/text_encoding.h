#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yov {

// Checks a byte stream for well-formed UTF-8 piece by piece, so that a sequence may be split
// between two pieces. Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
class Utf8Validator {
  public:
    // False once the bytes seen so far cannot begin well-formed UTF-8.
    bool feed(std::string_view bytes);
    // True when all bytes fed are well-formed UTF-8 and no sequence is left unfinished.
    bool complete() const { return valid_ && pending_ == 0; }
    // True while every byte fed was ASCII, which is the same text in every encoding read.
    bool ascii_only() const { return ascii_only_; }

  private:
    bool valid_ = true;
    bool ascii_only_ = true;
    std::uint8_t pending_ = 0;  // continuation bytes still expected
    std::uint8_t low_ = 0x80;   // bounds of the next continuation byte
    std::uint8_t high_ = 0xBF;
};

// Appends the Windows-1252 bytes to out as UTF-8. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the control characters of the same number.
void append_windows_1252_as_utf8(std::string_view bytes, std::string& out);

}  // namespace yov
