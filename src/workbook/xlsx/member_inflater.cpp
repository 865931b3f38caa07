/*
 * Inflates straight into the caller's buffer, refilling a 64 KiB input buffer from source_
 * whenever it runs dry. Decoder state, leftover input and the running CRC persist between calls,
 * so a member can be read in steps. The call that reaches the end of the deflate stream checks the
 * claims before returning, so a mismatch throws instead of delivering the last bytes.
 */
#include "member_inflater.h"

#include <isa-l/igzip_lib.h>

#include <utility>

#include "workbook/error.h"

namespace yov {

namespace {

constexpr std::size_t kInputBytes = 64 * 1024;

}  // namespace

struct MemberInflater::State {
    inflate_state inflate{};
    std::unique_ptr<char[]> input = std::make_unique<char[]>(kInputBytes);
};

MemberInflater::MemberInflater(std::string part_name, Claims claims, Source source)
    : part_name_(std::move(part_name)),
      claims_(claims),
      source_(std::move(source)),
      state_(std::make_unique<State>()) {
    isal_inflate_init(&state_->inflate);
    // The CRC-32 of the output, kept as it goes; a zip member has no gzip header or trailer.
    state_->inflate.crc_flag = ISAL_GZIP_NO_HDR;
}

MemberInflater::~MemberInflater() = default;

std::size_t MemberInflater::read(char* buffer, std::size_t size) {
    if (finished_ || size == 0) {
        return 0;
    }
    inflate_state& inflate = state_->inflate;
    inflate.next_out = reinterpret_cast<std::uint8_t*>(buffer);
    inflate.avail_out = static_cast<std::uint32_t>(size);
    while (inflate.avail_out > 0 && inflate.block_state != ISAL_BLOCK_FINISH) {
        // Once the source has returned 0 it is not asked again, though the loop may still drain
        // output the decoder holds.
        if (inflate.avail_in == 0 && !source_done_) {
            const std::size_t got = source_(state_->input.get(), kInputBytes);
            source_done_ = got == 0;
            inflate.next_in = reinterpret_cast<std::uint8_t*>(state_->input.get());
            inflate.avail_in = static_cast<std::uint32_t>(got);
        }
        const std::uint32_t room = inflate.avail_out;
        if (isal_inflate(&inflate) < 0) {
            throw Error("The part " + part_name_ + " is damaged: invalid deflate data");
        }
        // No output, no input left and a source at its end mean another pass would change nothing
        // and the loop would never finish.
        const bool stuck = inflate.avail_out == room && inflate.avail_in == 0 && source_done_;
        if (stuck && inflate.block_state != ISAL_BLOCK_FINISH) {
            throw Error("The part " + part_name_ + " is damaged: its deflate data ends early");
        }
    }
    // With size 1000 and avail_out left at 200, 800 bytes were written.
    const std::size_t got = size - inflate.avail_out;
    inflated_ += got;
    // If the buffer fills before the decoder reports the end, a later call gets here, possibly
    // with got at 0.
    if (inflate.block_state == ISAL_BLOCK_FINISH) {
        finished_ = true;
        check_claims();
    }
    return got;
}

void MemberInflater::check_claims() const {
    if (claims_.size && *claims_.size != inflated_) {
        throw Error("The part " + part_name_ + " is damaged: it inflates to " +
                    std::to_string(inflated_) + " bytes, not the " + std::to_string(*claims_.size) +
                    " that the archive claims");
    }
    if (claims_.crc && *claims_.crc != state_->inflate.crc) {
        throw Error("The part " + part_name_ + " is damaged: CRC error");
    }
}

}  // namespace yov
