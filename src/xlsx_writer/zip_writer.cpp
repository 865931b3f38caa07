#include "zip_writer.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "workbook/error.h"
#include "workbook/utf8_path.h"

namespace yov {

namespace {

constexpr int kLevel = 6;

std::FILE* open_for_writing(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

ZipWriter::Output& output_of(voidpf opaque) {
    return *static_cast<ZipWriter::Output*>(opaque);
}

void note_failure(ZipWriter::Output& out) {
    if (out.error == 0) {
        out.error = errno != 0 ? errno : -1;
    }
}

voidpf ZCALLBACK open_output(voidpf opaque, const void*, int) {
    return output_of(opaque).file;
}

uLong ZCALLBACK read_output(voidpf, voidpf, void*, uLong) {
    return 0;
}

uLong ZCALLBACK write_output(voidpf opaque, voidpf, const void* data, uLong size) {
    ZipWriter::Output& out = output_of(opaque);
    errno = 0;
    const std::size_t written = std::fwrite(data, 1, size, out.file);
    if (written != size) {
        note_failure(out);
    }
    return static_cast<uLong>(written);
}

ZPOS64_T ZCALLBACK tell_output(voidpf opaque, voidpf) {
    ZipWriter::Output& out = output_of(opaque);
#ifdef _WIN32
    const auto position = _ftelli64(out.file);
#else
    const auto position = ftello(out.file);
#endif
    if (position < 0) {
        note_failure(out);
        return static_cast<ZPOS64_T>(-1);
    }
    return static_cast<ZPOS64_T>(position);
}

long ZCALLBACK seek_output(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    ZipWriter::Output& out = output_of(opaque);
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
#ifdef _WIN32
    const int result = _fseeki64(out.file, static_cast<__int64>(offset), whence);
#else
    const int result = fseeko(out.file, static_cast<off_t>(offset), whence);
#endif
    if (result != 0) {
        note_failure(out);
        return -1;
    }
    return 0;
}

// The buffered tail reaches the disk here; its failure is the last chance to hear of a full
// disk, so it counts like any write.
int ZCALLBACK close_output(voidpf opaque, voidpf) {
    ZipWriter::Output& out = output_of(opaque);
    errno = 0;
    if (std::fflush(out.file) != 0) {
        note_failure(out);
    }
    errno = 0;
    if (std::fclose(out.file) != 0) {
        note_failure(out);
    }
    out.file = nullptr;
    return out.error == 0 ? 0 : -1;
}

int ZCALLBACK error_of_output(voidpf opaque, voidpf) {
    return output_of(opaque).error;
}

zip_fileinfo file_info() {
    zip_fileinfo info{};
    // The date of the earliest DOS time stamp, so that equal reports are equal files.
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_year = 1980;
    return info;
}

}  // namespace

ZipWriter::ZipWriter(const std::filesystem::path& path) {
    errno = 0;
    output_.file = open_for_writing(path);
    if (output_.file == nullptr) {
        const int error = errno;
        throw Error("cannot create " + path_to_utf8(path) +
                    (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_output;
    functions.zread_file = read_output;
    functions.zwrite_file = write_output;
    functions.ztell64_file = tell_output;
    functions.zseek64_file = seek_output;
    functions.zclose_file = close_output;
    functions.zerror_file = error_of_output;
    functions.opaque = &output_;
    zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (zip_ == nullptr) {
        std::fclose(output_.file);
        output_.file = nullptr;
        throw Error("cannot start the workbook");
    }
}

ZipWriter::~ZipWriter() {
    if (zip_ != nullptr) {
        zipClose(zip_, nullptr);
    }
}

void ZipWriter::check(int result, const char* what) {
    if (result == ZIP_OK && output_.error == 0) {
        return;
    }
    std::string reason = what;
    if (output_.error > 0) {
        reason += std::string(": ") + std::strerror(output_.error);
    } else if (result == ZIP_ERRNO || output_.error != 0) {
        reason += ": a write failed";
    } else {
        reason += " (zip error " + std::to_string(result) + ")";
    }
    throw Error(reason);
}

void ZipWriter::add_part(const std::string& name, std::string_view content) {
    const zip_fileinfo info = file_info();
    check(zipOpenNewFileInZip64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, kLevel, 0),
          "cannot write the workbook");
    check(zipWriteInFileInZip(zip_, content.data(), static_cast<unsigned>(content.size())),
          "cannot write the workbook");
    check(zipCloseFileInZip(zip_), "cannot write the workbook");
}

void ZipWriter::begin_raw_part(const std::string& name, bool zip64) {
    const zip_fileinfo info = file_info();
    check(zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, kLevel, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr,
                                  0, 0, 0, zip64 ? 1 : 0),
          "cannot write the sheet data");
}

void ZipWriter::write_raw(std::string_view compressed) {
    // The library takes at most 4 GiB per call; chunks are far smaller, but stay safe.
    constexpr std::size_t kMaxPiece = 1u << 30;
    while (!compressed.empty()) {
        const std::size_t n = std::min(compressed.size(), kMaxPiece);
        check(zipWriteInFileInZip(zip_, compressed.data(), static_cast<unsigned>(n)),
              "cannot write the sheet data");
        compressed.remove_prefix(n);
    }
}

void ZipWriter::end_raw_part(std::uint32_t crc, std::uint64_t size) {
    check(zipCloseFileInZipRaw64(zip_, size, crc), "cannot write the sheet data");
}

void ZipWriter::close() {
    void* zip = zip_;
    zip_ = nullptr;
    check(zipClose(zip, nullptr), "cannot save the workbook");
}

}  // namespace yov
