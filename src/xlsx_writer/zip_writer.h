#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace yov {

// A zip archive written front to back into a new file, every write checked: a full disk, a
// file size limit or a failing close surfaces as Error with the system's reason, never as a
// short archive that looks whole.
//
// Members are deflated and carry no data descriptor. A member uses the zip64 extension only
// where its sizes or its offset pass 4 GiB, and then in its local header and its central
// directory entry alike, so the two always agree in version, flags, method, CRC and sizes.
class ZipWriter {
  public:
    // Creates the file; throws Error when it cannot.
    explicit ZipWriter(const std::filesystem::path& path);
    // Closes the file unfinished unless close() ran; the caller removes it.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A member holding content of less than 2 GiB, deflated here.
    void add_part(const std::string& name, std::string_view content);

    // A member whose raw deflate data the caller gives in pieces, then its CRC-32 and size.
    // may_pass_4gib reserves room in the local header for zip64 sizes, used only if the member
    // does pass 4 GiB; end_raw_part throws Error when a member passes 4 GiB without it.
    void begin_raw_part(const std::string& name, bool may_pass_4gib);
    void write_raw(std::string_view compressed);
    void end_raw_part(std::uint32_t crc, std::uint64_t size);

    // Writes the central directory and closes the file; throws Error on any failure.
    void close();

    // What the headers of one member say.
    struct Member {
        std::string name;
        std::uint64_t offset = 0;  // of the local header
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
        bool reserved = false;  // the local header holds room for zip64 sizes
    };

  private:
    void write(std::string_view bytes, const char* what);
    void seek(std::uint64_t offset, const char* what);
    [[noreturn]] void fail(const char* what, int error) const;

    std::FILE* file_ = nullptr;
    std::uint64_t position_ = 0;
    std::vector<Member> members_;
    bool raw_open_ = false;
};

}  // namespace yov
