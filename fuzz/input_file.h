#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yov::fuzz {

// A file that holds one fuzz input at a time, for code that reads from a path. It is an
// anonymous memory file reached by its /proc path, so that no iteration touches the disk, or a
// temporary file where there is no memfd. Aborts when the input cannot be written.
class InputFile {
  public:
    InputFile();
    // For code that goes by the file name: the path ends in suffix (".csv"); with a memory file
    // it is a symbolic link to it in the temporary folder, removed at the end.
    explicit InputFile(const std::string& suffix);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Replaces the content with the bytes and gives the path to read them from.
    const std::string& write(const std::uint8_t* data, std::size_t size);

  private:
    int fd_ = -1;
    std::string path_;
    std::string link_;
};

}  // namespace yov::fuzz
