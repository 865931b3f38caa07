#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace yov {

// A zip archive written front to back into a new file, every write checked: a full disk, a
// file size limit or a failing close surfaces as Error with the system's reason, never as a
// short archive that looks whole.
class ZipWriter {
  public:
    // Creates the file; throws Error when it cannot.
    explicit ZipWriter(const std::filesystem::path& path);
    // Closes the file unfinished unless close() ran; the caller removes it.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A member holding content, deflated here.
    void add_part(const std::string& name, std::string_view content);

    // A member whose raw deflate data the caller gives in pieces, then its CRC-32 and size.
    // zip64 marks a member that may exceed 4 GiB.
    void begin_raw_part(const std::string& name, bool zip64);
    void write_raw(std::string_view compressed);
    void end_raw_part(std::uint32_t crc, std::uint64_t size);

    // Writes the central directory and closes the file; throws Error on any failure.
    void close();

    // The file's I/O state, shared with the zip library's callbacks.
    struct Output {
        std::FILE* file = nullptr;
        int error = 0;  // errno of the first failure (-1 when it gave none); 0 without one
    };

  private:
    void check(int result, const char* what);

    Output output_;
    void* zip_ = nullptr;
};

}  // namespace yov
