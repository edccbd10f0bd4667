#pragma once
// A character stream over a fixed array held inside the object, built on the stack for one log record.
// Writing past the array fails the stream, and a failed stream's record is dropped whole.

#include <cstddef>
#include <string_view>

namespace common {

class LogStream {
  public:
    static constexpr size_t kCapacity = 10240;

    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void write(std::string_view bytes);
    // Writes `text` as UTF-8 (bytes that are not UTF-8 become U+FFFD, control characters other than tab
    // a blank), cut after `maxUtf16Units` UTF-16 code units, the unit the message limit is counted in.
    void writeText(std::string_view text, size_t maxUtf16Units);

    bool good() const { return good_; }
    std::string_view view() const { return {buffer_, size_}; }

  private:
    bool reserve(size_t bytes);

    char buffer_[kCapacity];
    size_t size_ = 0;
    bool good_ = true;
};

}  // namespace common
