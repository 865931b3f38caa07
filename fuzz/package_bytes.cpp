/*
 * Turns a zip archive in memory into a list of named entries and back, using libzip's buffer
 * sources. Unpacking is all or nothing, while packing passes over single entries that cannot be
 * added. Once an archive is opened it owns its source, so the source is freed by hand only where
 * opening fails.
 */
#include "package_bytes.h"

#include <zip.h>

#include <utility>

namespace yov::fuzz {

namespace {

// Entries larger than this are not unpacked, so that one mutation stays cheap.
constexpr std::size_t kMaxEntrySize = 1 << 20;

}  // namespace

std::optional<std::vector<PackageEntry>> unpack_package(const std::uint8_t* data,
                                                        std::size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller; libzip reads them in place until the archive is
    // discarded.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (source == nullptr)
        return std::nullopt;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return std::nullopt;
    }
    std::vector<PackageEntry> entries;
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        zip_stat_t stat;
        // The size is checked before a string of that length is allocated, as it is only what the
        // archive claims.
        if (zip_stat_index(archive, i, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
            stat.size > kMaxEntrySize) {
            ok = false;
            break;
        }
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        if (file == nullptr) {
            ok = false;
            break;
        }
        PackageEntry entry{stat.name != nullptr ? stat.name : "", std::string(stat.size, '\0')};
        // Fewer bytes than the stated size make the whole archive count as unreadable.
        ok =
            zip_fread(file, entry.content.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
        zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    zip_discard(archive);
    if (!ok || entries.empty())
        return std::nullopt;
    return entries;
}

std::optional<std::string> pack_package(const std::vector<PackageEntry>& entries, bool deflate) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (sink == nullptr)
        return std::nullopt;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(sink);
        return std::nullopt;
    }
    // The archive gives up its reference at zip_close; this one keeps the written bytes.
    zip_source_keep(sink);
    for (const PackageEntry& entry : entries) {
        // libzip borrows these bytes and reads them at zip_close, so entries must stay unchanged
        // until then.
        zip_source_t* content =
            zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        if (content == nullptr)
            continue;
        const zip_int64_t index =
            zip_file_add(archive, entry.name.c_str(), content, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            // The archive takes over the content only when adding succeeds.
            zip_source_free(content);
            continue;
        }
        // Level 1 is the fastest deflate setting.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
    }
    std::optional<std::string> bytes;
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be released.
        zip_discard(archive);
    } else if (zip_source_open(sink) == 0) {
        zip_stat_t stat;
        if (zip_source_stat(sink, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
            std::string out(stat.size, '\0');
            if (zip_source_read(sink, out.data(), stat.size) ==
                static_cast<zip_int64_t>(stat.size)) {
                bytes = std::move(out);
            }
        }
        zip_source_close(sink);
    }
    zip_source_free(sink);
    return bytes;
}

}  // namespace yov::fuzz
