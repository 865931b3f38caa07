#include "zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "workbook/error.h"
#include "workbook/utf8_path.h"

namespace yov {

namespace {

constexpr int kLevel = 6;
// A 32-bit field holding this value points to the zip64 extra field.
constexpr std::uint32_t kEscape32 = 0xFFFFFFFF;
constexpr std::uint16_t kEscape16 = 0xFFFF;
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// Made by a writer of zip 4.5 whose (empty) file attributes are MS-DOS ones.
constexpr std::uint16_t kVersionMadeBy = kVersionZip64;
constexpr std::uint16_t kMethodDeflate = 8;
// The earliest DOS date, 1980-01-01, at 00:00, so that equal reports are equal files.
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = (1 << 5) | 1;

constexpr std::uint16_t kZip64Id = 0x0001;
// The padding extra field of Microsoft's package writer (System.IO.Packaging), registered in
// the zip format's list of header IDs as the Open Packaging growth hint: that reader knows it
// as room kept for zip64 sizes, and every other reader skips it as an unknown field. Its data
// is the signature 0xA028, the padding's size, then that many zero bytes.
constexpr std::uint16_t kPaddingId = 0xA220;
constexpr std::uint16_t kPaddingSignature = 0xA028;
// The zip64 field of a local header: its ID, its size, and the two sizes.
constexpr std::uint16_t kLocalZip64Bytes = 4 + 16;
constexpr std::uint16_t kPaddingZeros = kLocalZip64Bytes - 8;

constexpr std::size_t kLocalHeaderBytes = 30;

void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

void put64(std::string& out, std::uint64_t value) {
    put32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFF));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

bool passes_32(std::uint64_t value) {
    return value >= kEscape32;
}

using Member = ZipWriter::Member;

bool sizes_need_zip64(const Member& m) {
    return passes_32(m.size) || passes_32(m.compressed);
}

bool needs_zip64(const Member& m) {
    return sizes_need_zip64(m) || passes_32(m.offset);
}

std::uint16_t version_needed(const Member& m) {
    return needs_zip64(m) ? kVersionZip64 : kVersionDeflate;
}

// The fields from the version needed to the extra field's length, shared by both headers.
void put_common(std::string& out, const Member& m, bool escape_sizes, std::uint16_t extra_bytes) {
    put16(out, version_needed(m));
    put16(out, 0);  // flags: normal compression, no data descriptor
    put16(out, kMethodDeflate);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, m.crc);
    put32(out, escape_sizes ? kEscape32 : static_cast<std::uint32_t>(m.compressed));
    put32(out, escape_sizes ? kEscape32 : static_cast<std::uint32_t>(m.size));
    put16(out, static_cast<std::uint16_t>(m.name.size()));
    put16(out, extra_bytes);
}

// Room for zip64 sizes is kept as padding until the sizes are known; then it holds them if
// they need it, and stays padding otherwise.
std::string local_header(const Member& m) {
    const bool zip64 = sizes_need_zip64(m);
    std::string out;
    put32(out, 0x04034B50);
    put_common(out, m, zip64, zip64 || m.reserved ? kLocalZip64Bytes : 0);
    out += m.name;
    if (zip64) {
        put16(out, kZip64Id);
        put16(out, 16);
        put64(out, m.size);
        put64(out, m.compressed);
    } else if (m.reserved) {
        put16(out, kPaddingId);
        put16(out, kLocalZip64Bytes - 4);
        put16(out, kPaddingSignature);
        put16(out, kPaddingZeros);
        out.append(kPaddingZeros, '\0');
    }
    return out;
}

// A member that needs zip64 escapes both sizes and its offset and gives all three in its
// extra field, as Microsoft's package writer does; the sizes then read as in the local header.
std::string central_header(const Member& m) {
    const bool zip64 = needs_zip64(m);
    std::string out;
    put32(out, 0x02014B50);
    put16(out, kVersionMadeBy);
    put_common(out, m, zip64, zip64 ? 4 + 24 : 0);
    put16(out, 0);  // comment length
    put16(out, 0);  // disk number
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, zip64 ? kEscape32 : static_cast<std::uint32_t>(m.offset));
    out += m.name;
    if (zip64) {
        put16(out, kZip64Id);
        put16(out, 24);
        put64(out, m.size);
        put64(out, m.compressed);
        put64(out, m.offset);
    }
    return out;
}

std::string end_records(std::uint64_t count, std::uint64_t directory_offset,
                        std::uint64_t directory_size) {
    std::string out;
    const bool zip64 =
        count >= kEscape16 || passes_32(directory_offset) || passes_32(directory_size);
    if (zip64) {
        const std::uint64_t record_offset = directory_offset + directory_size;
        put32(out, 0x06064B50);
        put64(out, 44);  // the record's size after this field
        put16(out, kVersionMadeBy);
        put16(out, kVersionZip64);
        put32(out, 0);  // this disk
        put32(out, 0);  // the directory's disk
        put64(out, count);
        put64(out, count);
        put64(out, directory_size);
        put64(out, directory_offset);
        put32(out, 0x07064B50);  // locator
        put32(out, 0);
        put64(out, record_offset);
        put32(out, 1);  // disks
    }
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    const auto count16 = static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kEscape16));
    put16(out, count16);
    put16(out, count16);
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(directory_size, kEscape32)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(directory_offset, kEscape32)));
    put16(out, 0);  // comment length
    return out;
}

std::FILE* open_for_writing(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

// The raw deflate stream of content; throws Error when zlib fails or content is too long for
// one call of it.
std::string deflated(std::string_view content) {
    if (content.size() > 0xFFFFFFFFu / 2) {
        throw Error("cannot write the workbook: a part of " + std::to_string(content.size()) +
                    " bytes");
    }
    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw Error("cannot write the workbook (zlib cannot start)");
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw Error("cannot write the workbook (zlib error " + std::to_string(result) + ")");
    }
    return out;
}

}  // namespace

ZipWriter::ZipWriter(const std::filesystem::path& path) {
    errno = 0;
    file_ = open_for_writing(path);
    if (file_ == nullptr) {
        const int error = errno;
        throw Error("cannot create " + path_to_utf8(path) +
                    (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
}

ZipWriter::~ZipWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void ZipWriter::fail(const char* what, int error) const {
    throw Error(std::string(what) +
                (error != 0 ? std::string(": ") + std::strerror(error) : ": a write failed"));
}

void ZipWriter::write(std::string_view bytes, const char* what) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        fail(what, errno);
    }
    position_ += bytes.size();
}

// Flushes what is buffered first, so a full disk can surface here too.
void ZipWriter::seek(std::uint64_t offset, const char* what) {
    errno = 0;
#ifdef _WIN32
    const int result = _fseeki64(file_, static_cast<__int64>(offset), SEEK_SET);
#else
    const int result = fseeko(file_, static_cast<off_t>(offset), SEEK_SET);
#endif
    if (result != 0) {
        fail(what, errno);
    }
}

void ZipWriter::add_part(const std::string& name, std::string_view content) {
    const std::string data = deflated(content);
    Member m{name,
             position_,
             static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                              static_cast<uInt>(content.size()))),
             data.size(),
             content.size(),
             false};
    write(local_header(m), "cannot write the workbook");
    write(data, "cannot write the workbook");
    members_.push_back(std::move(m));
}

void ZipWriter::begin_raw_part(const std::string& name, bool may_pass_4gib) {
    Member m{name, position_, 0, 0, 0, may_pass_4gib};
    write(local_header(m), "cannot write the sheet data");
    members_.push_back(std::move(m));
    raw_open_ = true;
}

void ZipWriter::write_raw(std::string_view compressed) {
    write(compressed, "cannot write the sheet data");
}

void ZipWriter::end_raw_part(std::uint32_t crc, std::uint64_t size) {
    Member& m = members_.back();
    raw_open_ = false;
    m.crc = crc;
    m.size = size;
    m.compressed = position_ - m.offset - kLocalHeaderBytes - m.name.size() -
                   (m.reserved ? kLocalZip64Bytes : 0);
    if (sizes_need_zip64(m) && !m.reserved) {
        throw Error("cannot write the sheet data: " + m.name +
                    " passed 4 GiB without room for its zip64 sizes");
    }
    // The header keeps its length, so the data after it stays where it is.
    const std::uint64_t end = position_;
    seek(m.offset, "cannot write the sheet data");
    write(local_header(m), "cannot write the sheet data");
    seek(end, "cannot write the sheet data");
    position_ = end;
}

void ZipWriter::close() {
    if (raw_open_) {
        throw Error("cannot save the workbook: a member is unfinished");
    }
    const std::uint64_t directory_offset = position_;
    for (const Member& m : members_) {
        write(central_header(m), "cannot save the workbook");
    }
    write(end_records(members_.size(), directory_offset, position_ - directory_offset),
          "cannot save the workbook");
    std::FILE* file = file_;
    file_ = nullptr;
    // The buffered tail reaches the disk here; its failure is the last chance to hear of a
    // full disk, so it counts like any write.
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const int flush_error = errno;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        fail("cannot save the workbook", !flushed ? flush_error : errno);
    }
}

}  // namespace yov
