#pragma once
// Reads a chunked body from the connection's own bytes and checks its framing: every size line is hex,
// every chunk ends with CRLF, and the body ends only with the zero-size chunk and its blank line. The
// stack's own decoder takes a size it cannot read as the last chunk and a closed connection as the end,
// so a cut body would pass as whole.

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct _GCancellable GCancellable;
typedef struct _GError GError;
typedef struct _GInputStream GInputStream;

namespace utility {

class ChunkedBodyReader {
  public:
    // `raw` is the connection's stream positioned at the first size line; not owned.
    ChunkedBodyReader(GInputStream* raw, GCancellable* cancellable);

    // Body bytes into `buffer`: the count, 0 once the closing chunk has been read, -1 on a framing fault,
    // a connection closed too early or a read error (then in `error`).
    long read(char* buffer, size_t size, GError** error);

  private:
    enum class State { Size, Data, DataEnd, Trailers, Done };

    // One line without its CRLF; false when the connection ends first or the line is too long.
    bool readLine(std::string& line, GError** error);
    // Up to `size` bytes, from what is buffered first; 0 when the connection ended.
    long readRaw(char* buffer, size_t size, GError** error);
    // False when the connection ended or failed.
    bool fill(GError** error);

    GInputStream* raw_;
    GCancellable* cancellable_;
    State state_ = State::Size;
    uint64_t left_ = 0;
    std::string buffered_;
    size_t offset_ = 0;
};

}  // namespace utility
