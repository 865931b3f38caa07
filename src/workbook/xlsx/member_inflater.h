#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace yov {

// The raw deflate data of one zip member inflated with ISA-L, several times faster than zlib,
// with the checks a zip reader makes at the member's end: the inflated bytes must have the
// CRC-32 and the size that the archive claims.
class MemberInflater {
  public:
    // Fills up to size bytes of buffer with compressed data; 0 at its end.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;
    // The claims: what the archive records of the member, when it records it.
    struct Claims {
        std::optional<std::uint32_t> crc;
        std::optional<std::uint64_t> size;
    };

    MemberInflater(std::string part_name, Claims claims, Source source);
    ~MemberInflater();
    MemberInflater(const MemberInflater&) = delete;
    MemberInflater& operator=(const MemberInflater&) = delete;

    // Fills up to size bytes of buffer; 0 at the end of the member. Fails with Error when the
    // data is damaged, ends early, or breaks a claim.
    std::size_t read(char* buffer, std::size_t size);

  private:
    struct State;
    void check_claims() const;

    std::string part_name_;
    Claims claims_;
    Source source_;
    std::unique_ptr<State> state_;
    std::uint64_t inflated_ = 0;
    bool source_done_ = false;
    bool finished_ = false;
};

}  // namespace yov
