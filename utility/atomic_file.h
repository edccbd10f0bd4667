#pragma once
// The one way this program creates a file: a fresh temporary name beside the target, opened so that it
// can be neither an existing file nor a link, then renamed over the target once whole. A link planted at
// the target is replaced, never followed; a transfer that fails leaves the old file as it was.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace utility {

class AtomicFile {
  public:
    AtomicFile() = default;
    // Removes the temporary file when it was not committed.
    ~AtomicFile() { abort(); }
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts a new file for `path` (dropping one begun before). It gets the mode of the regular file it
    // will replace, else `newFileMode`. False with errno set when no temporary file could be made.
    bool open(const std::string& path, mode_t newFileMode);
    bool isOpen() const { return fd_ >= 0; }
    // The temporary file's descriptor, for writers that take one; -1 when not open.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Appends; false with errno set when not every byte was written.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

    // Renames the whole file over the target; with `sync` the bytes and the rename reach the disk first.
    // False with errno set, and then nothing is left behind.
    bool commit(bool sync = true);
    // Drops the temporary file; the target stays as it was.
    void abort();

  private:
    int fd_ = -1;
    std::string path_;
    std::string temp_;
};

// Writes `bytes` as a whole new `path` through AtomicFile, synced. False with errno set on failure, and
// the original file is left untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode);

}  // namespace utility
