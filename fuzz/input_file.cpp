/*
 * Keeps one file whose content is replaced for each input while its path stays the same. The
 * constructor decides between a memory file, held open in fd_, and a temporary path; write() goes
 * by fd_ to take the matching way.
 */
#include "input_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace yov::fuzz {

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz input file: %s\n", what.c_str());
    std::abort();
}

}  // namespace

InputFile::InputFile() {
    fd_ = memfd_create("fuzz-input.xlsx", 0);
    if (fd_ >= 0) {
        path_ = "/proc/self/fd/" + std::to_string(fd_);
        return;
    }
    path_ = (std::filesystem::temp_directory_path() /
             ("fuzz-input-" + std::to_string(getpid()) + ".xlsx"))
                .string();
}

InputFile::InputFile(const std::string& suffix) : InputFile() {
    const std::string named = (std::filesystem::temp_directory_path() /
                               ("fuzz-input-" + std::to_string(getpid()) + suffix))
                                  .string();
    if (fd_ < 0) {
        path_ = named;
        return;
    }
    // A link left by an earlier process with the same id would make symlink fail.
    std::remove(named.c_str());
    if (symlink(path_.c_str(), named.c_str()) != 0)
        fail("cannot link " + named + " to " + path_);
    // A non-empty link_ tells the destructor that there is a link to remove.
    link_ = path_ = named;
}

InputFile::~InputFile() {
    if (!link_.empty())
        std::remove(link_.c_str());
}

const std::string& InputFile::write(const std::uint8_t* data, std::size_t size) {
    if (fd_ >= 0) {
        // Without this, a shorter input would keep the tail of the longer one before it.
        if (ftruncate(fd_, 0) != 0)
            fail("cannot truncate " + path_);
        std::size_t done = 0;
        while (done < size) {
            // pwrite may take fewer bytes than asked, so the loop goes on from done.
            const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0)
                fail("cannot write " + path_);
            done += static_cast<std::size_t>(n);
        }
    } else {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr || std::fwrite(data, 1, size, file) != size)
            fail("cannot write " + path_);
        std::fclose(file);
    }
    return path_;
}

}  // namespace yov::fuzz
