#pragma once
// A read-only view of a whole regular file. An empty file opens without a mapping.

#include <cstddef>
#include <cstdint>
#include <string>

namespace utility {

class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False (errno set) when the file is missing, not a regular file or cannot be mapped.
    bool open(const std::string& path);
    // Unmaps and resets the size; safe to repeat.
    void close();

    // Null for an empty file.
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(view_); }
    std::uint64_t size() const { return size_; }

  private:
    void* view_ = nullptr;
    std::uint64_t size_ = 0;
};

}  // namespace utility
