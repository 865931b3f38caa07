// yov-bench-codec: the deflate and inflate libraries Debian packages, side by side on one run's
// files. Deflate: the report's sheet XML cut into pieces of 1 MiB as the writer cuts it, each
// piece a stream of its own ended on a byte boundary (sync flush; the last one finishing), so
// that the pieces join into one raw deflate stream; CPU seconds of one thread and the size
// against zlib level 6 over the whole XML as one stream; "primed" pieces begin with the 32 KiB
// of XML before them as their dictionary, as the writer's do. libdeflate compresses whole buffers
// only: each of its pieces ends with a final block, so "libdeflate" gives the sum of the pieces
// as they come, and "ld joined" the pieces kept open by the writer's walk over their blocks,
// which then join like the others. Inflate: the main sheet part's
// raw deflate data, streamed into a reused 256 KiB buffer with its CRC-32, as the reader
// consumes it (libzip's own read path beside it), and libdeflate into one buffer of the whole.
// Every joined stream is inflated back and checked against the XML.
// Usage: yov-bench-codec SHEET.xml MAIN.xlsx [RUNS]   (RUNS: medians of this many, default 3)

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "stream_join.h"

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr std::size_t kReadBytes = 256 * 1024;

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The median CPU seconds of runs calls of work.
double median_seconds(int runs, const std::function<void()>& work) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const double start = thread_seconds();
        work();
        seconds.push_back(thread_seconds() - start);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(std::string("cannot read ") + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const Bytef* bytes(const std::string& text, std::size_t at = 0) {
    return reinterpret_cast<const Bytef*>(text.data() + at);
}

// The 32 KiB of text before a piece, which a primed compressor starts from as the writer's do.
struct Before {
    const char* data;
    std::size_t size;
};

// A compressor of one piece: appends the piece's stream to out, ended on a byte boundary, or
// finished when last.
using PieceDeflate = std::function<void(Before before, const char* data, std::size_t size,
                                        bool last, std::string& out)>;

std::string deflate_pieces(const std::string& xml, const PieceDeflate& deflate_piece) {
    constexpr std::size_t kWindowBytes = 32 * 1024;
    std::string out;
    out.reserve(xml.size() / 4);
    for (std::size_t at = 0; at < xml.size(); at += kPieceBytes) {
        const std::size_t size = std::min(kPieceBytes, xml.size() - at);
        const std::size_t window = std::min(at, kWindowBytes);
        deflate_piece({xml.data() + at - window, window}, xml.data() + at, size,
                      at + size == xml.size(), out);
    }
    return out;
}

void zlib_run(z_stream& stream, int flush, std::string& out) {
    int result = Z_OK;
    do {
        const std::size_t used = out.size();
        out.resize(used + std::max<std::size_t>(stream.avail_in / 2, 65536));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(out.size() - used);
        result = deflate(&stream, flush);
        out.resize(out.size() - stream.avail_out);
    } while (stream.avail_out == 0 && result != Z_STREAM_END);
}

PieceDeflate zlib_pieces(int level, bool primed = false) {
    return [level, primed](Before before, const char* data, std::size_t size, bool last,
                           std::string& out) {
        z_stream stream{};
        deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (primed && before.size > 0) {
            deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(before.data),
                                 static_cast<uInt>(before.size));
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(size);
        zlib_run(stream, last ? Z_FINISH : Z_SYNC_FLUSH, out);
        deflateEnd(&stream);
    };
}

std::string zlib_one_stream(const std::string& xml, int level) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    out.reserve(xml.size() / 4);
    stream.next_in = const_cast<Bytef*>(bytes(xml));
    stream.avail_in = static_cast<uInt>(xml.size());
    zlib_run(stream, Z_FINISH, out);
    deflateEnd(&stream);
    return out;
}

// The level's working room: the default, or the largest the library names (more tokens per
// block before its Huffman codes are made).
std::uint32_t isal_level_buffer_bytes(int level, bool largest) {
    switch (level) {
        case 1:
            return largest ? ISAL_DEF_LVL1_EXTRA_LARGE : ISAL_DEF_LVL1_DEFAULT;
        case 2:
            return largest ? ISAL_DEF_LVL2_EXTRA_LARGE : ISAL_DEF_LVL2_DEFAULT;
        case 3:
            return largest ? ISAL_DEF_LVL3_EXTRA_LARGE : ISAL_DEF_LVL3_DEFAULT;
        default:
            return 0;
    }
}

PieceDeflate isal_pieces(int level, bool largest, bool primed = false) {
    auto level_buffer =
        std::make_shared<std::vector<std::uint8_t>>(isal_level_buffer_bytes(level, largest));
    return [level, level_buffer, primed](Before before, const char* data, std::size_t size,
                                         bool last, std::string& out) {
        isal_zstream stream{};
        isal_deflate_init(&stream);
        stream.level = static_cast<std::uint32_t>(level);
        stream.level_buf = level_buffer->empty() ? nullptr : level_buffer->data();
        stream.level_buf_size = static_cast<std::uint32_t>(level_buffer->size());
        if (primed && before.size > 0) {
            isal_deflate_set_dict(&stream,
                                  reinterpret_cast<std::uint8_t*>(const_cast<char*>(before.data)),
                                  static_cast<std::uint32_t>(before.size));
        }
        stream.flush = SYNC_FLUSH;
        stream.end_of_stream = last ? 1 : 0;
        stream.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(data));
        stream.avail_in = static_cast<std::uint32_t>(size);
        do {
            const std::size_t used = out.size();
            out.resize(used + std::max<std::size_t>(stream.avail_in / 2, 65536));
            stream.next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
            stream.avail_out = static_cast<std::uint32_t>(out.size() - used);
            if (isal_deflate(&stream) != COMP_OK) {
                throw std::runtime_error("isal_deflate failed");
            }
            out.resize(out.size() - stream.avail_out);
        } while (stream.avail_in > 0 || stream.avail_out == 0 ||
                 (last && stream.internal_state.state != ZSTATE_END));
    };
}

// Every every-th piece by zlib level 5, the others by ISA-L level 1: the joined stream has the
// mean size of the two.
PieceDeflate mixed_pieces(int every, bool primed = false) {
    auto count = std::make_shared<int>(0);
    PieceDeflate zlib = zlib_pieces(5, primed);
    PieceDeflate isal = isal_pieces(1, true, primed);
    return [=](Before before, const char* data, std::size_t size, bool last, std::string& out) {
        const bool by_zlib = (*count)++ % every == every - 1;
        (by_zlib ? zlib : isal)(before, data, size, last, out);
    };
}

// The writer's choice: each piece by ISA-L level 1 begun with the text before it; one that
// level 1 shrinks more than 16 times again by zlib level 6 begun the same way, and of the
// others every third one by libdeflate level 6, kept open.
PieceDeflate joined_libdeflate_pieces(int level);

PieceDeflate writer_pieces() {
    auto count = std::make_shared<int>(0);
    PieceDeflate fast = isal_pieces(1, true, true);
    PieceDeflate share = joined_libdeflate_pieces(6);
    PieceDeflate dense = zlib_pieces(6, true);
    return [=](Before before, const char* data, std::size_t size, bool last, std::string& out) {
        const bool by_share = (*count)++ % 3 == 2;
        const std::size_t used = out.size();
        fast(before, data, size, last, out);
        if ((out.size() - used) * 16 < size) {
            out.resize(used);
            dense(before, data, size, last, out);
        } else if (by_share) {
            out.resize(used);
            share(before, data, size, last, out);
        }
    };
}

PieceDeflate libdeflate_pieces(int level) {
    std::shared_ptr<libdeflate_compressor> compressor(libdeflate_alloc_compressor(level),
                                                      libdeflate_free_compressor);
    return [compressor](Before, const char* data, std::size_t size, bool, std::string& out) {
        const std::size_t used = out.size();
        out.resize(used + libdeflate_deflate_compress_bound(compressor.get(), size));
        const std::size_t made =
            libdeflate_deflate_compress(compressor.get(), data, size, out.data() + used, size * 2);
        out.resize(used + made);
    };
}

// libdeflate's pieces kept open after their last block, so that they join as zlib's do.
PieceDeflate joined_libdeflate_pieces(int level) {
    PieceDeflate whole = libdeflate_pieces(level);
    return [whole](Before before, const char* data, std::size_t size, bool last, std::string& out) {
        const std::size_t used = out.size();
        whole(before, data, size, last, out);
        if (!last) {
            yov::keep_stream_open(out, used);
        }
    };
}

// Every every-th piece by libdeflate at the level, kept open, the others by ISA-L level 1
// begun with the text before them.
PieceDeflate isal_libdeflate_pieces(int every, int level) {
    auto count = std::make_shared<int>(0);
    PieceDeflate share = joined_libdeflate_pieces(level);
    PieceDeflate isal = isal_pieces(1, false, true);
    return [=](Before before, const char* data, std::size_t size, bool last, std::string& out) {
        const bool by_share = (*count)++ % every == every - 1;
        (by_share ? share : isal)(before, data, size, last, out);
    };
}

// Inflates a raw deflate stream with zlib; true when it gives exactly xml.
bool inflates_to(const std::string& compressed, const std::string& xml) {
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    std::string back(xml.size() + 1, '\0');
    stream.next_in = const_cast<Bytef*>(bytes(compressed));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(back.data());
    stream.avail_out = static_cast<uInt>(back.size());
    const int result = inflate(&stream, Z_FINISH);
    back.resize(back.size() - stream.avail_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END && back == xml;
}

struct RawPart {
    std::string compressed;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// The raw deflate data of the main sheet part as the archive stores it.
RawPart raw_sheet(zip_t* archive, zip_int64_t index) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat);
    RawPart part;
    part.size = stat.size;
    part.crc = stat.crc;
    part.compressed.resize(stat.comp_size);
    zip_file_t* file =
        zip_fopen_index(archive, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
    zip_fread(file, part.compressed.data(), part.compressed.size());
    zip_fclose(file);
    return part;
}

std::uint64_t zlib_inflate(const RawPart& part, std::uint32_t& crc) {
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    std::vector<Bytef> buffer(kReadBytes);
    stream.next_in = const_cast<Bytef*>(bytes(part.compressed));
    stream.avail_in = static_cast<uInt>(part.compressed.size());
    std::uint64_t total = 0;
    crc = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t got = buffer.size() - stream.avail_out;
        crc = static_cast<std::uint32_t>(crc32(crc, buffer.data(), static_cast<uInt>(got)));
        total += got;
    }
    inflateEnd(&stream);
    return total;
}

std::uint64_t isal_inflate_part(const RawPart& part, std::uint32_t& crc) {
    inflate_state state{};
    isal_inflate_init(&state);
    state.crc_flag = ISAL_GZIP_NO_HDR;
    std::vector<std::uint8_t> buffer(kReadBytes);
    state.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(part.compressed.data()));
    state.avail_in = static_cast<std::uint32_t>(part.compressed.size());
    std::uint64_t total = 0;
    while (state.block_state != ISAL_BLOCK_FINISH) {
        state.next_out = buffer.data();
        state.avail_out = static_cast<std::uint32_t>(buffer.size());
        if (isal_inflate(&state) != ISAL_DECOMP_OK) {
            throw std::runtime_error("isal_inflate failed");
        }
        total += buffer.size() - state.avail_out;
    }
    crc = state.crc;
    return total;
}

std::uint64_t libzip_read(zip_t* archive, zip_int64_t index, std::uint32_t& crc) {
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    std::vector<char> buffer(kReadBytes);
    std::uint64_t total = 0;
    zip_int64_t got = 0;
    while ((got = zip_fread(file, buffer.data(), buffer.size())) > 0) {
        total += static_cast<std::uint64_t>(got);
    }
    zip_fclose(file);
    crc = 0;
    return total;
}

std::uint64_t libdeflate_inflate(const RawPart& part, std::uint32_t& crc) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::unique_ptr<char[]> out(new char[part.size]);
    std::size_t got = 0;
    libdeflate_deflate_decompress(decompressor, part.compressed.data(), part.compressed.size(),
                                  out.get(), part.size, &got);
    libdeflate_free_decompressor(decompressor);
    crc = libdeflate_crc32(0, out.get(), got);
    return got;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: yov-bench-codec SHEET.xml MAIN.xlsx [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    try {
        const std::string xml = read_file(argv[1]);
        const std::size_t baseline = zlib_one_stream(xml, 6).size();
        const std::size_t writer_baseline = deflate_pieces(xml, zlib_pieces(6)).size();
        std::printf(
            "Deflate of %zu bytes of sheet XML in %zu KiB pieces, one thread, CPU s "
            "(median of %d); size against zlib 6 as one stream (vs_z6, %zu bytes) and "
            "in the same pieces (vs_z6p, %zu bytes)\n",
            xml.size(), kPieceBytes / 1024, runs, baseline, writer_baseline);
        std::printf("%-12s %5s %8s %12s %8s %8s %7s\n", "library", "level", "cpu_s", "bytes",
                    "vs_z6", "vs_z6p", "joins");
        struct Candidate {
            const char* library;
            int level;
            // A fresh compressor for each run, so that each starts at the first piece.
            std::function<PieceDeflate()> make;
            bool joins;
        };
        std::vector<Candidate> candidates;
        for (int level = 1; level <= 6; ++level) {
            candidates.push_back({"zlib", level, [=] { return zlib_pieces(level); }, true});
        }
        for (int level = 0; level <= 3; ++level) {
            candidates.push_back({"isa-l", level, [=] { return isal_pieces(level, false); }, true});
        }
        for (int level = 1; level <= 3; ++level) {
            candidates.push_back(
                {"isa-l xl", level, [=] { return isal_pieces(level, true); }, true});
        }
        // The level column gives the share: one piece in that many by zlib level 5.
        for (int every = 2; every <= 8; every *= 2) {
            candidates.push_back(
                {"isa-l1+zlib5", every, [=] { return mixed_pieces(every); }, true});
        }
        for (int level = 5; level <= 6; ++level) {
            candidates.push_back(
                {"zlib primed", level, [=] { return zlib_pieces(level, true); }, true});
        }
        for (int level = 1; level <= 3; ++level) {
            candidates.push_back(
                {"isa-l primed", level, [=] { return isal_pieces(level, true, true); }, true});
        }
        candidates.push_back({"mix primed", 4, [] { return mixed_pieces(4, true); }, true});
        candidates.push_back({"writer", 0, [] { return writer_pieces(); }, true});
        for (int level = 1; level <= 6; ++level) {
            candidates.push_back(
                {"libdeflate", level, [=] { return libdeflate_pieces(level); }, false});
        }
        for (int level = 4; level <= 6; ++level) {
            candidates.push_back(
                {"ld joined", level, [=] { return joined_libdeflate_pieces(level); }, true});
        }
        // The level column gives the share as every * 10 + libdeflate's level.
        for (int every = 2; every <= 4; ++every) {
            for (int level = 5; level <= 6; ++level) {
                candidates.push_back({"isa-l1+ld", every * 10 + level,
                                      [=] { return isal_libdeflate_pieces(every, level); }, true});
            }
        }
        for (const Candidate& candidate : candidates) {
            std::string out;
            const double seconds =
                median_seconds(runs, [&] { out = deflate_pieces(xml, candidate.make()); });
            const char* joins = candidate.joins ? (inflates_to(out, xml) ? "yes" : "BROKEN") : "no";
            const auto size = static_cast<double>(out.size());
            std::printf("%-12s %5d %8.3f %12zu %8.3f %8.3f %7s\n", candidate.library,
                        candidate.level, seconds, out.size(), size / static_cast<double>(baseline),
                        size / static_cast<double>(writer_baseline), joins);
            std::fflush(stdout);
        }

        int error = 0;
        zip_t* archive = zip_open(argv[2], ZIP_RDONLY, &error);
        if (archive == nullptr) {
            throw std::runtime_error(std::string("cannot open ") + argv[2]);
        }
        const zip_int64_t index = zip_name_locate(archive, "xl/worksheets/sheet1.xml", 0);
        if (index < 0) {
            throw std::runtime_error("no xl/worksheets/sheet1.xml");
        }
        const RawPart part = raw_sheet(archive, index);
        std::printf(
            "\nInflate of the main sheet part (%zu -> %llu bytes) with its CRC-32, one "
            "thread, CPU s (median of %d)\n",
            part.compressed.size(), static_cast<unsigned long long>(part.size), runs);
        std::printf("%-28s %8s %8s\n", "way", "cpu_s", "crc_ok");
        struct Inflater {
            const char* way;
            std::function<std::uint64_t(std::uint32_t&)> inflate;
            bool checks_crc_itself;
        };
        const std::vector<Inflater> inflaters = {
            {"libzip zip_fread (today)",
             [&](std::uint32_t& crc) { return libzip_read(archive, index, crc); }, true},
            {"zlib inflate + crc32", [&](std::uint32_t& crc) { return zlib_inflate(part, crc); },
             false},
            {"isa-l isal_inflate + crc",
             [&](std::uint32_t& crc) { return isal_inflate_part(part, crc); }, false},
            {"libdeflate whole buffer",
             [&](std::uint32_t& crc) { return libdeflate_inflate(part, crc); }, false},
        };
        for (const Inflater& inflater : inflaters) {
            std::uint32_t crc = 0;
            std::uint64_t size = 0;
            const double seconds = median_seconds(runs, [&] { size = inflater.inflate(crc); });
            const bool ok = size == part.size && (inflater.checks_crc_itself || crc == part.crc);
            std::printf("%-28s %8.3f %8s\n", inflater.way, seconds, ok ? "yes" : "NO");
        }
        zip_discard(archive);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yov-bench-codec: %s\n", e.what());
        return 1;
    }
}
