/*
 * Decodes an HTTP chunked body straight from the connection's stream, with one state per framing
 * element: the size line, the chunk data, the CRLF after it, and trailer lines up to the blank
 * one. A private buffer holds bytes read ahead, and offset_ marks the first unconsumed byte.
 * readLine and readRaw both consume from that buffer, so lines and data may arrive split across
 * reads in any way. read loops through the states that yield no bytes and returns at the first
 * data, fault or end.
 */
#include "utility/http/chunked_body.h"

#include <gio/gio.h>

#include <algorithm>

#include "base/log/log.h"

namespace utility {
namespace {

// A line longer than this, CRLF excluded, fails readLine instead of letting the buffer grow
// without bound.
constexpr size_t kMaxLineBytes = 4096;
constexpr size_t kFillBytes = 32768;
// Sixteen hex digits and more could not be a size this program would take.
constexpr size_t kMaxSizeDigits = 15;

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The size of a size line: hex digits, then nothing, blanks or a chunk extension after ';'.
bool parseChunkSize(const std::string& line, uint64_t& size) {
    size_t digits = 0;
    size = 0;
    while (digits < line.size() && hexValue(line[digits]) >= 0) {
        // Checked before a digit is added, so a sixteenth digit fails; fifteen digits stay below
        // 2^60, well inside uint64_t.
        if (digits == kMaxSizeDigits)
            return false;
        size = size * 16 + static_cast<uint64_t>(hexValue(line[digits]));
        ++digits;
    }
    // An empty line, or one that starts with a blank or ';', carries no size.
    if (digits == 0)
        return false;
    // Example: "1A;name=x" gives 26 and is accepted, while "1A x" fails because only blanks may
    // follow the digits before the end or a ';'.
    const size_t rest = line.find_first_not_of(" \t", digits);
    return rest == std::string::npos || line[rest] == ';';
}

}  // namespace

ChunkedBodyReader::ChunkedBodyReader(GInputStream* raw, GCancellable* cancellable)
    : raw_(raw), cancellable_(cancellable) {}

bool ChunkedBodyReader::fill(GError** error) {
    char chunk[kFillBytes];
    const gssize count = g_input_stream_read(raw_, chunk, sizeof chunk, cancellable_, error);
    if (count < 0)
        return false;
    // Consumed bytes are dropped only here, just before new bytes are appended.
    buffered_.erase(0, offset_);
    offset_ = 0;
    buffered_.append(chunk, static_cast<size_t>(count));
    return count > 0;
}

bool ChunkedBodyReader::readLine(std::string& line, GError** error) {
    for (;;) {
        const size_t end = buffered_.find("\r\n", offset_);
        // A CRLF found beyond the cap does not make a line.
        if (end != std::string::npos && end - offset_ <= kMaxLineBytes) {
            line.assign(buffered_, offset_, end - offset_);
            offset_ = end + 2;
            return true;
        }
        // Gives up once the unconsumed tail exceeds the cap, so the buffer stays near
        // kMaxLineBytes plus kFillBytes.
        if (buffered_.size() - offset_ > kMaxLineBytes || !fill(error))
            return false;
    }
}

long ChunkedBodyReader::readRaw(char* buffer, size_t size, GError** error) {
    // The connection is read only when nothing is buffered, so bytes left over from line reads are
    // served first. Both end of stream and a read error return 0.
    if (offset_ == buffered_.size() && !fill(error))
        return 0;
    const size_t count = std::min(size, buffered_.size() - offset_);
    std::copy_n(buffered_.data() + offset_, count, buffer);
    offset_ += count;
    return static_cast<long>(count);
}

long ChunkedBodyReader::read(char* buffer, size_t size, GError** error) {
    std::string line;
    for (;;) {
        switch (state_) {
            case State::Size:
                if (!readLine(line, error) || !parseChunkSize(line, left_)) {
                    LOGP("bad chunk size line!");
                    return -1;
                }
                state_ = left_ == 0 ? State::Trailers : State::Data;
                break;
            case State::Data: {
                const long count =
                    readRaw(buffer, static_cast<size_t>(std::min<uint64_t>(size, left_)), error);
                if (count <= 0) {
                    LOGP("chunk cut short!");
                    return -1;
                }
                left_ -= static_cast<uint64_t>(count);
                if (left_ == 0)
                    state_ = State::DataEnd;
                return count;
            }
            case State::DataEnd:
                // The line after the data must be empty; any byte before its CRLF means the chunk
                // was longer than its size line said.
                if (!readLine(line, error) || !line.empty()) {
                    LOGP("chunk not ended by CRLF!");
                    return -1;
                }
                state_ = State::Size;
                break;
            case State::Trailers:
                if (!readLine(line, error)) {
                    LOGP("body ended before its last line!");
                    return -1;
                }
                // Trailer header lines are read and dropped until the first empty line.
                if (line.empty())
                    state_ = State::Done;
                break;
            case State::Done:
                return 0;
        }
    }
}

}  // namespace utility
