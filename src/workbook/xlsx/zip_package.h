#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "member_inflater.h"
#include "workbook/reader_limits.h"
#include "xml_stream.h"

struct zip;
struct zip_file;

namespace yov {

class ZipPackage;

// One part being inflated, read front to back. Fails with Error when the part inflates beyond
// its cap, the package's total cap is reached, or the data is damaged.
class PartStream final : public ByteSource {
  public:
    PartStream(PartStream&&) noexcept;
    PartStream& operator=(PartStream&&) = delete;
    ~PartStream() override;

    const std::string& name() const override { return name_; }
    // The inflated bytes read so far, and the inflated size the archive claims (0 when it
    // claims none): a measure of progress, never a bound.
    std::uint64_t bytes_read() const override { return read_; }
    std::uint64_t claimed_size() const override { return claimed_size_; }
    // Fills up to size bytes of buffer; 0 at the end of the part.
    std::size_t read(char* buffer, std::size_t size) override;
    // Starts the part again from its first byte; what was read counts no more towards the
    // package's total.
    void restart();

  private:
    friend class ZipPackage;
    PartStream(ZipPackage& package, std::uint64_t index, std::string name, std::uint64_t cap,
               std::uint64_t claimed_size);
    // Opens the member in file_ (its compressed data when it is inflated here).
    void open();

    ZipPackage* package_;
    zip_file* file_ = nullptr;
    // Set for a plain deflated member, which is inflated here rather than by libzip.
    std::unique_ptr<MemberInflater> inflater_;
    std::uint64_t index_;
    std::string name_;
    std::uint64_t cap_;
    std::uint64_t read_ = 0;
    std::uint64_t claimed_size_ = 0;
};

// A zip archive opened for reading its parts by name. Names are looked up as a package does:
// without regard to ASCII case, with \ taken for / and without a leading /.
class ZipPackage {
  public:
    // Opens the file after a look at its first bytes, so that a file that is not a zip archive
    // (empty, legacy .xls, encrypted workbook, anything else) fails with a reason that says so.
    static ZipPackage open(const std::string& path, const ReaderLimits& limits);

    ZipPackage(ZipPackage&&) noexcept;
    ZipPackage& operator=(ZipPackage&&) = delete;
    ~ZipPackage();

    bool contains(std::string_view part_name) const;
    // Opens a part for streaming with the given inflated-size cap; fails when it is missing.
    PartStream open_part(std::string_view part_name, std::uint64_t cap);
    // The whole (small) part, capped by the limits for small parts.
    std::string read_small_part(std::string_view part_name);

    const ReaderLimits& limits() const { return limits_; }

  private:
    friend class PartStream;
    ZipPackage(zip* archive, const ReaderLimits& limits);
    std::optional<std::uint64_t> find(std::string_view part_name) const;
    zip_file* open_index(std::uint64_t index, std::string_view part_name, bool compressed);

    zip* archive_;
    ReaderLimits limits_;
    std::unordered_map<std::string, std::uint64_t> index_;
    std::uint64_t total_read_ = 0;
};

// The form in which part names are compared: \ as /, no leading /, ASCII lower case.
std::string normalized_part_name(std::string_view name);

}  // namespace yov
