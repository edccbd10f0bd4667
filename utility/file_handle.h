#pragma once
// An open file descriptor with the open modes the callers use; invalid by default, closed on destruction.

#include <cstddef>
#include <cstdint>
#include <string>

namespace utility {

class FileHandle {
  public:
    FileHandle() = default;
    ~FileHandle() { close(); }
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // An existing regular file, read only; also reads its size.
    bool openForRead(const std::string& path);
    // Read and write; `create` makes the file when missing.
    bool openForUpdate(const std::string& path, bool create);
    // Read and write, created or emptied.
    bool create(const std::string& path);

    // Bytes read (fewer only at the end of the file); 0 on failure.
    size_t read(void* buffer, size_t count);
    // True only when every byte was written.
    bool write(const void* buffer, size_t count);
    // True when the new position is not 0 (so false on an empty file).
    bool seekToEnd();

    // Closing an invalid handle does nothing.
    void close();

    bool isValid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The size read by openForRead.
    std::uint64_t size() const { return size_; }

  private:
    bool openWith(const std::string& path, int flags);

    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace utility
