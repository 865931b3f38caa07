#pragma once

#include <zip.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The zip layout of a written package held to the checks of strict readers: libzip's
// consistency check (ZIP_CHECKCONS), and what Microsoft's package reader compares, the local
// header against the central directory entry of every member.
namespace yov::test {

inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
inline constexpr std::uint16_t kPaddingExtraId = 0xA220;

struct ZipExtraField {
    std::uint16_t id = 0;
    std::string data;
};

// One header of a member, its sizes (and offset) read through the zip64 field where escaped.
struct ZipHeader {
    std::uint16_t version = 0, flags = 0, method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0, size = 0, offset = 0;
    std::vector<ZipExtraField> extra;

    bool has(std::uint16_t id) const {
        for (const ZipExtraField& field : extra) {
            if (field.id == id) {
                return true;
            }
        }
        return false;
    }
};

struct ZipMember {
    std::string name;
    ZipHeader local, central;
};

struct ZipLayout {
    bool ok = false;  // every record found where the end records say
    bool zip64_end = false;
    std::vector<ZipMember> members;
};

namespace zip_detail {

inline std::uint64_t le(const std::string& bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value =
            (value << 8) | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

inline std::vector<ZipExtraField> extra_fields(const std::string& bytes, std::size_t at,
                                               std::size_t length) {
    std::vector<ZipExtraField> fields;
    const std::size_t end = at + length;
    while (at + 4 <= end) {
        ZipExtraField field;
        field.id = static_cast<std::uint16_t>(le(bytes, at, 2));
        const std::size_t size = le(bytes, at + 2, 2);
        field.data = bytes.substr(at + 4, size);
        fields.push_back(field);
        at += 4 + size;
    }
    EXPECT_EQ(at, end) << "extra fields overrun their length";
    return fields;
}

// Replaces the escaped fields (0xFFFFFFFF) by those of the zip64 extra field, in its order.
inline void read_zip64(ZipHeader& header, bool escaped_offset) {
    for (const ZipExtraField& field : header.extra) {
        if (field.id != kZip64ExtraId) {
            continue;
        }
        std::size_t at = 0;
        for (std::uint64_t* value : {&header.size, &header.compressed, &header.offset}) {
            if (*value == 0xFFFFFFFF && (value != &header.offset || escaped_offset)) {
                *value = le(field.data, at, 8);
                at += 8;
            }
        }
        EXPECT_EQ(at, field.data.size()) << "zip64 field of another size than its escapes";
    }
}

inline ZipHeader common_fields(const std::string& bytes, std::size_t at) {
    ZipHeader header;
    header.version = static_cast<std::uint16_t>(le(bytes, at, 2));
    header.flags = static_cast<std::uint16_t>(le(bytes, at + 2, 2));
    header.method = static_cast<std::uint16_t>(le(bytes, at + 4, 2));
    header.crc = static_cast<std::uint32_t>(le(bytes, at + 10, 4));
    header.compressed = le(bytes, at + 14, 4);
    header.size = le(bytes, at + 18, 4);
    return header;
}

}  // namespace zip_detail

// The bytes of a file at given offsets, read as they are asked for: packages may be larger than
// what a test should hold in memory.
class FileBytes {
  public:
    explicit FileBytes(const std::string& path) : in_(path, std::ios::binary) {
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
    }
    std::uint64_t size() const { return size_; }
    // Throws std::out_of_range past the end of the file.
    std::string at(std::uint64_t offset, std::uint64_t count) {
        if (offset > size_ || count > size_ - offset) {
            throw std::out_of_range("a record reaches past the end of the package");
        }
        std::string bytes(count, '\0');
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(bytes.data(), static_cast<std::streamsize>(count));
        return bytes;
    }

  private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// The local and central headers of every member; ok is false when a record is missing.
inline ZipLayout zip_layout(const std::string& path) {
    using zip_detail::le;
    ZipLayout layout;
    FileBytes file(path);
    // The end record, with no comment behind it, and the zip64 locator before it.
    if (file.size() < 22) {
        return layout;
    }
    const std::uint64_t end = file.size() - 22;
    const std::string record = file.at(end, 22);
    if (le(record, 0, 4) != 0x06054B50) {
        return layout;
    }
    std::uint64_t count = le(record, 10, 2);
    std::uint64_t directory_size = le(record, 12, 4);
    std::uint64_t directory = le(record, 16, 4);
    if (count == 0xFFFF || directory_size == 0xFFFFFFFF || directory == 0xFFFFFFFF) {
        if (end < 20) {
            return layout;
        }
        const std::string locator = file.at(end - 20, 20);
        if (le(locator, 0, 4) != 0x07064B50) {
            return layout;
        }
        const std::string record64 = file.at(le(locator, 8, 8), 56);
        if (le(record64, 0, 4) != 0x06064B50) {
            return layout;
        }
        layout.zip64_end = true;
        count = le(record64, 32, 8);
        directory_size = le(record64, 40, 8);
        directory = le(record64, 48, 8);
    }
    const std::string bytes = file.at(directory, directory_size);
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (le(bytes, at, 4) != 0x02014B50) {
            return layout;
        }
        ZipMember member;
        member.central = zip_detail::common_fields(bytes, at + 6);
        const std::size_t name_length = le(bytes, at + 28, 2);
        const std::size_t extra_length = le(bytes, at + 30, 2);
        const std::size_t comment_length = le(bytes, at + 32, 2);
        member.central.offset = le(bytes, at + 42, 4);
        member.name = bytes.substr(at + 46, name_length);
        member.central.extra = zip_detail::extra_fields(bytes, at + 46 + name_length, extra_length);
        zip_detail::read_zip64(member.central, true);
        at += 46 + name_length + extra_length + comment_length;

        const std::string fixed = file.at(member.central.offset, 30);
        if (le(fixed, 0, 4) != 0x04034B50) {
            return layout;
        }
        const std::size_t local_name = le(fixed, 26, 2);
        const std::size_t local_extra = le(fixed, 28, 2);
        const std::string local =
            fixed + file.at(member.central.offset + 30, local_name + local_extra);
        member.local = zip_detail::common_fields(local, 4);
        member.local.offset = member.central.offset;
        EXPECT_EQ(local.substr(30, local_name), member.name);
        member.local.extra = zip_detail::extra_fields(local, 30 + local_name, local_extra);
        zip_detail::read_zip64(member.local, false);
        layout.members.push_back(std::move(member));
    }
    EXPECT_EQ(at, bytes.size()) << "the central directory has another size than its end says";
    layout.ok = true;
    return layout;
}

// Fails the test unless libzip opens the package with ZIP_CHECKCONS and each member's two
// headers agree in version, flags, method, CRC and sizes, with the zip64 field (and version
// 4.5) exactly where a size or offset passes 4 GiB, and nothing but room for it beside.
inline void expect_strict_zip(const std::string& path) {
    SCOPED_TRACE(path);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        ADD_FAILURE() << "libzip's consistency check refuses the package: "
                      << zip_error_strerror(&reason);
        zip_error_fini(&reason);
    } else {
        zip_discard(archive);
    }
    const ZipLayout layout = zip_layout(path);
    ASSERT_TRUE(layout.ok) << "a zip record is missing";
    ASSERT_FALSE(layout.members.empty());
    for (const ZipMember& m : layout.members) {
        SCOPED_TRACE(m.name);
        const ZipHeader& l = m.local;
        const ZipHeader& c = m.central;
        EXPECT_EQ(l.version, c.version);
        EXPECT_EQ(l.flags, c.flags);
        EXPECT_EQ(l.flags & 0x08, 0) << "a data descriptor";
        EXPECT_EQ(l.method, 8);
        EXPECT_EQ(c.method, 8);
        EXPECT_EQ(l.crc, c.crc);
        EXPECT_EQ(l.compressed, c.compressed);
        EXPECT_EQ(l.size, c.size);
        const bool big_sizes = c.size >= 0xFFFFFFFF || c.compressed >= 0xFFFFFFFF;
        const bool far = c.offset >= 0xFFFFFFFF;
        EXPECT_EQ(l.has(kZip64ExtraId), big_sizes);
        EXPECT_EQ(c.has(kZip64ExtraId), big_sizes || far);
        EXPECT_EQ(c.version, big_sizes || far ? 45 : 20);
        for (const ZipExtraField& field : l.extra) {
            EXPECT_TRUE(field.id == kZip64ExtraId || field.id == kPaddingExtraId) << field.id;
        }
        for (const ZipExtraField& field : c.extra) {
            EXPECT_EQ(field.id, kZip64ExtraId);
        }
    }
}

}  // namespace yov::test
