/*
 * Opens a zip archive through libzip and streams its members by name under size limits.
 * ZipPackage::open checks the signature, opens the archive and indexes the entries by normalised
 * name; open_part looks a name up there and hands out a PartStream. A stream points back to its
 * package, adds each read to the package's running total and uses its archive handle, so the
 * package must outlive its streams and must not be moved while one is in use. Plain deflated
 * members are inflated by a MemberInflater fed with raw bytes, and the rest by libzip.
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

// Opening and reading a member can each fail this way, and both then give the same password
// message instead of calling the part damaged.
bool is_encryption_error(int code) {
    return code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP;
}

// Up to size bytes of what libzip gives of the member; 0 at its end.
std::size_t read_member(zip_file* file, const std::string& part, char* buffer, std::size_t size) {
    // A negative count is libzip's failure mark, so it must be tested before the cast to an
    // unsigned size below.
    const zip_int64_t got = zip_fread(file, buffer, size);
    if (got < 0) {
        zip_error_t* error = zip_file_get_error(file);
        if (is_encryption_error(zip_error_code_zip(error))) {
            throw Error("The workbook is password-protected (encrypted)");
        }
        throw Error(damaged_part(part, zip_error_strerror(error)));
    }
    return static_cast<std::size_t>(got);
}

}  // namespace

// For example "\XL\Sheet1.xml" becomes "xl/sheet1.xml". Index keys and looked-up names both pass
// through here, so a change applies to both sides alike.
std::string normalized_part_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        if (ch == '\\')
            ch = '/';
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        // Nothing is stored until the first other character, so a whole run of leading separators
        // goes; doubled ones further in stay.
        if (ch == '/' && out.empty())
            continue;
        out.push_back(ch);
    }
    return out;
}

PartStream::PartStream(ZipPackage& package, std::uint64_t index, std::string name,
                       std::uint64_t cap, std::uint64_t claimed_size)
    : package_(&package),
      index_(index),
      name_(std::move(name)),
      cap_(cap),
      claimed_size_(claimed_size) {
    open();
}

// The handle is taken out of other so that it is closed once. The inflater can move along because
// its callback holds the handle and the name by value, not a pointer to the stream.
PartStream::PartStream(PartStream&& other) noexcept
    : package_(other.package_),
      file_(std::exchange(other.file_, nullptr)),
      inflater_(std::move(other.inflater_)),
      index_(other.index_),
      name_(std::move(other.name_)),
      cap_(other.cap_),
      read_(other.read_),
      claimed_size_(other.claimed_size_) {}

PartStream::~PartStream() {
    if (file_ != nullptr)
        zip_fclose(file_);
}

void PartStream::open() {
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool known = zip_stat_index(package_->archive_, index_, 0, &stat) == 0;
    // Both the method and the encryption must be stated by the archive. If either is unknown, or
    // the entry cannot be looked up, libzip opens the member in its decoded form.
    const bool plain_deflate = known && (stat.valid & ZIP_STAT_COMP_METHOD) != 0 &&
                               (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 &&
                               stat.comp_method == ZIP_CM_DEFLATE &&
                               stat.encryption_method == ZIP_EM_NONE;
    file_ = package_->open_index(index_, name_, plain_deflate);
    if (plain_deflate) {
        // Only what the archive states is filled in; a missing checksum or size keeps the default
        // of Claims.
        MemberInflater::Claims claims;
        if ((stat.valid & ZIP_STAT_CRC) != 0)
            claims.crc = stat.crc;
        if ((stat.valid & ZIP_STAT_SIZE) != 0)
            claims.size = stat.size;
        inflater_ = std::make_unique<MemberInflater>(
            name_, claims, [file = file_, name = name_](char* buffer, std::size_t size) {
                return read_member(file, name, buffer, size);
            });
    }
}

void PartStream::restart() {
    // The inflater goes first, as its callback reads from the handle closed next. The handle is
    // set to null before open(), which may throw, so that the destructor does not close it twice.
    inflater_.reset();
    zip_fclose(std::exchange(file_, nullptr));
    // Must come before read_ is cleared: with 3 MB of a 10 MB total read here, the total falls
    // back to 7 MB.
    package_->total_read_ -= read_;
    read_ = 0;
    open();
}

std::size_t PartStream::read(char* buffer, std::size_t size) {
    const std::size_t count =
        inflater_ ? inflater_->read(buffer, size) : read_member(file_, name_, buffer, size);
    // Real inflated bytes are counted, whatever size was claimed. With a cap of 100, a part of
    // exactly 100 bytes passes and the read that brings it to 101 throws.
    read_ += count;
    package_->total_read_ += count;
    if (read_ > cap_)
        throw Error(too_large(name_, cap_));
    if (package_->total_read_ > package_->limits_.total_bytes) {
        throw Error("The workbook is too large (more than " +
                    std::to_string(package_->limits_.total_bytes) + " bytes when inflated)");
    }
    return count;
}

ZipPackage::ZipPackage(zip* archive, const ReaderLimits& limits)
    : archive_(archive), limits_(limits) {}

ZipPackage::ZipPackage(ZipPackage&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)),
      limits_(other.limits_),
      index_(std::move(other.index_)),
      total_read_(other.total_read_) {}

ZipPackage::~ZipPackage() {
    // Null after a move. Discarding closes the archive without writing anything back.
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
    // From here the package owns the archive, so the throws below close it too.
    ZipPackage package(archive, limits);
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    if (entries < 0 || static_cast<std::uint64_t>(entries) > limits.zip_entries) {
        throw Error("The zip archive has too many entries (more than " +
                    std::to_string(limits.zip_entries) + ")");
    }
    package.index_.reserve(static_cast<std::size_t>(entries));
    // Duplicates are judged after normalising, so "XL/a.xml" and "xl\a.xml" collide. Entries
    // without a name are left out, while the others keep their archive position.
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
    const bool sized =
        zip_stat_index(archive_, *index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0;
    // An early refusal before anything is inflated. A claim may be too low or missing, so
    // PartStream::read still enforces the cap.
    if (sized && stat.size > cap)
        throw Error(too_large(part_name, cap));
    return PartStream(*this, *index, std::string(part_name), cap, sized ? stat.size : 0);
}

zip_file* ZipPackage::open_index(std::uint64_t index, std::string_view part_name, bool compressed) {
    zip_file_t* file = zip_fopen_index(archive_, index, compressed ? ZIP_FL_COMPRESSED : 0);
    if (file == nullptr) {
        // No member handle exists yet, so the reason is kept by the archive, unlike in
        // read_member.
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
    // Ends at the first read of 0 bytes. These bytes also count towards the package's total.
    while (const std::size_t got = stream.read(buffer, sizeof buffer)) {
        content.append(buffer, got);
    }
    return content;
}

}  // namespace yov
