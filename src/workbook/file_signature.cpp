/*
 * Judges a file by its leading bytes and turns each unusable kind into its own error message. The
 * strict check opens the file, reads eight bytes and, on a compound file, passes the same stream
 * on to a directory walk whose answer picks between the encrypted and the legacy message. That
 * walk seeks to absolute offsets, so it does not depend on where the first read stopped. The
 * yes-or-no check makes the same comparisons but does not throw for a file it cannot open.
 */
#include "file_signature.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "workbook/error.h"
#include "workbook/utf8_path.h"

namespace yov {

namespace {

constexpr std::array<unsigned char, 8> kCompoundFileMagic = {0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// A local file header, or the end record of an empty archive.
bool is_zip_magic(const unsigned char* p) {
    return p[0] == 'P' && p[1] == 'K' && ((p[2] == 3 && p[3] == 4) || (p[2] == 5 && p[3] == 6));
}

bool read_at(std::ifstream& in, std::uint64_t offset, unsigned char* out, std::size_t size) {
    // A short read leaves the end and fail bits set, and seeking or reading would then fail;
    // clearing them makes each call independent of the one before.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

bool utf16_name_is(const unsigned char* entry, std::string_view name) {
    // The entry stores its name length in bytes, terminator included: "EncryptedPackage" has 16
    // characters, so 34 is expected.
    const std::size_t bytes = entry[0x40] | std::size_t{entry[0x41]} << 8;
    if (bytes != (name.size() + 1) * 2)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (entry[2 * i] != static_cast<unsigned char>(name[i]) || entry[2 * i + 1] != 0) {
            return false;
        }
    }
    return true;
}

// Walks the directory of a compound file (the container of legacy .xls files and of encrypted
// workbooks) and tells whether it holds the streams of an encrypted package. A damaged
// directory simply ends the walk.
bool holds_encrypted_package(std::ifstream& in) {
    std::array<unsigned char, 512> header{};
    if (!read_at(in, 0, header.data(), header.size()))
        return false;
    const unsigned shift = header[0x1E] | unsigned{header[0x1F]} << 8;
    // Only 512-byte and 4096-byte sectors are accepted, which also bounds the shifts and the
    // buffer below.
    if (shift != 9 && shift != 12)
        return false;
    const std::uint32_t sector_size = 1U << shift;
    const std::uint32_t per_fat_sector = sector_size / 4;
    std::vector<unsigned char> sector(sector_size);
    // Sector 0 follows a header that fills one sector: with shift 9, id 0 lies at 512 and id 2 at
    // 1536. Widening to 64 bits first keeps large ids from overflowing.
    auto sector_offset = [shift](std::uint32_t id) { return (std::uint64_t{id} + 1) << shift; };
    auto next_sector = [&](std::uint32_t id) -> std::uint32_t {
        const std::uint32_t fat_index = id / per_fat_sector;
        // The header has room for 109 table entries, as 0x4C + 4 * 109 is exactly 512; a higher
        // index would read past it, so the chain is ended instead.
        if (fat_index >= 109)
            return 0xFFFFFFFE;
        const std::uint32_t fat_sector = le32(&header[0x4C + 4 * fat_index]);
        std::array<unsigned char, 4> entry{};
        if (fat_sector >= 0xFFFFFFFA ||
            !read_at(in, sector_offset(fat_sector) + 4 * (id % per_fat_sector), entry.data(), 4)) {
            return 0xFFFFFFFE;
        }
        return le32(entry.data());
    };
    std::uint32_t id = le32(&header[0x30]);
    // The cap of 4096 sectors ends a chain that loops back on itself.
    for (int walked = 0; id < 0xFFFFFFFA && walked < 4096; ++walked, id = next_sector(id)) {
        if (!read_at(in, sector_offset(id), sector.data(), sector_size))
            return false;
        for (std::uint32_t e = 0; e + 128 <= sector_size; e += 128) {
            if (utf16_name_is(&sector[e], "EncryptedPackage") ||
                utf16_name_is(&sector[e], "EncryptionInfo")) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::ifstream open_for_reading(const std::string& path) {
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    if (!in)
        throw Error("Cannot open the file: " + path);
    return in;
}

bool has_workbook_signature(const std::string& path) {
    // A failed open is not tested for: the read then yields a count of 0, and both comparisons
    // below give false.
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    std::array<unsigned char, 8> magic{};
    in.read(reinterpret_cast<char*>(magic.data()), magic.size());
    const auto got = static_cast<std::size_t>(in.gcount());
    return (got == magic.size() && magic == kCompoundFileMagic) ||
           (got >= 4 && is_zip_magic(magic.data()));
}

void require_zip_signature(const std::string& path) {
    std::ifstream in = open_for_reading(path);
    std::array<unsigned char, 8> magic{};
    in.read(reinterpret_cast<char*>(magic.data()), magic.size());
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0)
        throw Error("The file is empty");
    if (got == magic.size() && magic == kCompoundFileMagic) {
        if (holds_encrypted_package(in)) {
            throw Error("The workbook is password-protected (encrypted)");
        }
        throw Error("The legacy .xls format is not supported (save the workbook as .xlsx)");
    }
    if (got >= 4 && is_zip_magic(magic.data()))
        return;
    throw Error("The file is not an .xlsx workbook (it is not a zip archive)");
}

}  // namespace yov
