#include "base/log/log_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace common {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the UTF-8 sequence at the start of `text`, or 0 when it is not well-formed (overlong
// forms, surrogates and values past U+10FFFF included).
size_t sequenceLength(std::string_view text) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    size_t length = lead < 0x80   ? 1
                    : lead < 0xC2 ? 0
                    : lead < 0xE0 ? 2
                    : lead < 0xF0 ? 3
                    : lead < 0xF5 ? 4
                                  : 0;
    if (length <= 1 || length > text.size())
        return length > text.size() ? 0 : length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    if (lead == 0xED)
        high = 0x9F;
    if (lead == 0xF0)
        low = 0x90;
    if (lead == 0xF4)
        high = 0x8F;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Records end with CR LF: a line break or other control character inside a message (a file name, a
// server's answer) must not start a record of its own. Tabs stay.
bool isControl(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

}  // namespace

bool LogStream::reserve(size_t bytes) {
    if (good_ && bytes <= kCapacity - size_)
        return true;
    good_ = false;
    return false;
}

void LogStream::print(const char* format, ...) {
    if (!good_)
        return;
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer_ + size_, kCapacity - size_, format, args);
    va_end(args);
    // vsnprintf needs room for its terminator too, so a text that fills the array exactly fails.
    if (written < 0 || static_cast<size_t>(written) >= kCapacity - size_) {
        good_ = false;
        return;
    }
    size_ += written;
}

void LogStream::write(std::string_view bytes) {
    if (!reserve(bytes.size()))
        return;
    std::memcpy(buffer_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

void LogStream::writeText(std::string_view text, size_t maxUtf16Units) {
    size_t units = 0;
    size_t at = 0;
    size_t runStart = 0;  // well-formed bytes not yet copied begin here
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = lead < 0x80 ? 1 : sequenceLength(text.substr(at));
        size_t sequenceUnits = length == 4 ? 2 : 1;
        if (units + sequenceUnits > maxUtf16Units)
            break;
        units += sequenceUnits;
        if (length == 0) {
            write(text.substr(runStart, at - runStart));
            write({kReplacement, 3});
            runStart = ++at;
        } else if (lead == '\r' || lead == '\n') {
            // Line breaks stay, but a continuation line always starts indented, so that no text can
            // be taken for the start of a record.
            ++at;
            const char next = at < text.size() ? text[at] : ' ';
            if (next != '\r' && next != '\n' && next != ' ' && next != '\t') {
                write(text.substr(runStart, at - runStart));
                write("\t");
                runStart = at;
            }
        } else if (isControl(lead)) {
            write(text.substr(runStart, at - runStart));
            write(" ");
            runStart = ++at;
        } else {
            at += length;
        }
    }
    write(text.substr(runStart, at - runStart));
}

}  // namespace common
