/*
 * Serves the parts of a zip archive by name through libzip, holding them to limits on the number
 * of entries, the size of a part and the bytes inflated in all. Opening indexes the entries under
 * normalized names; a lookup turns a name into an entry index, and a stream opened on that index
 * inflates bytes as its caller asks for them. Streams add what they read to a total kept in the
 * package, so the package must outlive them. Failures from libzip become Error, with encryption
 * told apart from damage.
 */
#include "zip_package.h"

#include <zip.h>

#include <utility>

#include "file_signature.h"
#include "workbook/error.h"

namespace yov {

namespace {

std::string too_large(std::string_view part, std::uint64_t cap) {
    return "The part " + std::string(part) + " is too large (more than " + std::to_string(cap) +
           " bytes when inflated)";
}

std::string damaged_part(std::string_view part, const char* why) {
    return "The part " + std::string(part) + " is damaged: " + why;
}

bool is_encryption_error(int code) {
    return code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP;
}

}  // namespace

// Works byte by byte and touches ASCII letters only, so UTF-8 names keep their other bytes:
// "\XL\Workbook.xml" becomes "xl/workbook.xml". The index and the lookups must both go through
// here, or equal names would not meet.
std::string normalized_part_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        if (ch == '\\')
            ch = '/';
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        // Drops a whole run of leading slashes, as out stays empty until another character comes:
        // "//xl/a" gives "xl/a", while "xl//a" keeps both of its slashes.
        if (ch == '/' && out.empty())
            continue;
        out.push_back(ch);
    }
    return out;
}

PartStream::PartStream(ZipPackage& package, zip_file* file, std::uint64_t index, std::string name,
                       std::uint64_t cap, std::uint64_t claimed_size)
    : package_(&package),
      file_(file),
      index_(index),
      name_(std::move(name)),
      cap_(cap),
      claimed_size_(claimed_size) {}

// The source is left with a null file, so that its destructor does not close the handle a second
// time.
PartStream::PartStream(PartStream&& other) noexcept
    : package_(other.package_),
      file_(std::exchange(other.file_, nullptr)),
      index_(other.index_),
      name_(std::move(other.name_)),
      cap_(other.cap_),
      read_(other.read_),
      claimed_size_(other.claimed_size_) {}

PartStream::~PartStream() {
    if (file_ != nullptr)
        zip_fclose(file_);
}

// Takes this part's bytes off the shared total before read_ is cleared: with 500 in the total and
// 200 read here, 300 remain. file_ is null while the part is reopened, so if open_index throws,
// the destructor has nothing to close again.
void PartStream::restart() {
    zip_fclose(std::exchange(file_, nullptr));
    package_->total_read_ -= read_;
    read_ = 0;
    file_ = package_->open_index(index_, name_);
}

std::size_t PartStream::read(char* buffer, std::size_t size) {
    const zip_int64_t got = zip_fread(file_, buffer, size);
    if (got < 0) {
        zip_error_t* error = zip_file_get_error(file_);
        if (is_encryption_error(zip_error_code_zip(error))) {
            throw Error("The workbook is password-protected (encrypted)");
        }
        throw Error(damaged_part(name_, zip_error_strerror(error)));
    }
    // The caps are tested against the bytes really inflated, after they are counted, because the
    // claimed size may be absent or false. Reaching a cap exactly passes: with a cap of 100, the
    // 100th byte is accepted and the 101st throws.
    const auto count = static_cast<std::uint64_t>(got);
    read_ += count;
    package_->total_read_ += count;
    if (read_ > cap_)
        throw Error(too_large(name_, cap_));
    if (package_->total_read_ > package_->limits_.total_bytes) {
        throw Error("The workbook is too large (more than " +
                    std::to_string(package_->limits_.total_bytes) + " bytes when inflated)");
    }
    return static_cast<std::size_t>(count);
}

ZipPackage::ZipPackage(zip* archive, const ReaderLimits& limits)
    : archive_(archive), limits_(limits) {}

// Streams already opened keep pointing at the source package, so a package may be moved only while
// it has no open streams.
ZipPackage::ZipPackage(ZipPackage&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)),
      limits_(other.limits_),
      index_(std::move(other.index_)),
      total_read_(other.total_read_) {}

// zip_discard closes the archive without writing anything back to the file.
ZipPackage::~ZipPackage() {
    if (archive_ != nullptr)
        zip_discard(archive_);
}

ZipPackage ZipPackage::open(const std::string& path, const ReaderLimits& limits) {
    require_zip_signature(path);
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The message is copied because zip_error_fini may free the text it points to.
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ) {
            throw Error("Cannot open the file: " + path + " (" + why + ")");
        }
        throw Error("The file is a damaged zip archive (" + why + ")");
    }
    // The package owns the archive from here on, so the throw below still closes it.
    ZipPackage package(archive, limits);
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    if (entries < 0 || static_cast<std::uint64_t>(entries) > limits.zip_entries) {
        throw Error("The zip archive has too many entries (more than " +
                    std::to_string(limits.zip_entries) + ")");
    }
    package.index_.reserve(static_cast<std::size_t>(entries));
    // Names that differ only in case or slashes are duplicates too: after "xl/A.xml", an entry
    // "XL\a.xml" is not indexed. Entries whose name cannot be had are left out, yet still count
    // towards the limit.
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        // The first of duplicate names wins, as it does in most readers.
        if (name != nullptr) {
            package.index_.emplace(normalized_part_name(name), static_cast<std::uint64_t>(i));
        }
    }
    return package;
}

std::optional<std::uint64_t> ZipPackage::find(std::string_view part_name) const {
    const auto it = index_.find(normalized_part_name(part_name));
    if (it == index_.end())
        return std::nullopt;
    return it->second;
}

bool ZipPackage::contains(std::string_view part_name) const {
    return find(part_name).has_value();
}

PartStream ZipPackage::open_part(std::string_view part_name, std::uint64_t cap) {
    const auto index = find(part_name);
    if (!index)
        throw Error("Missing part: " + std::string(part_name));
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A claimed size over the cap refuses the part before anything is inflated. When the archive
    // gives no size, the stream gets 0 as its claim and the cap is enforced by read alone.
    const bool sized =
        zip_stat_index(archive_, *index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0;
    if (sized && stat.size > cap)
        throw Error(too_large(part_name, cap));
    zip_file_t* file = open_index(*index, part_name);
    return PartStream(*this, file, *index, std::string(part_name), cap, sized ? stat.size : 0);
}

zip_file* ZipPackage::open_index(std::uint64_t index, std::string_view part_name) {
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (file == nullptr) {
        zip_error_t* error = zip_get_error(archive_);
        if (is_encryption_error(zip_error_code_zip(error))) {
            throw Error("The workbook is password-protected (encrypted)");
        }
        throw Error(damaged_part(part_name, zip_error_strerror(error)));
    }
    return file;
}

std::string ZipPackage::read_small_part(std::string_view part_name) {
    PartStream stream = open_part(part_name, limits_.small_part_bytes);
    std::string content;
    char buffer[16384];
    while (const std::size_t got = stream.read(buffer, sizeof buffer)) {
        content.append(buffer, got);
    }
    return content;
}

}  // namespace yov
