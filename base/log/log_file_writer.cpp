#include "base/log/log_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace common {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Opened for reading and appending; other processes may read and write it meanwhile (the log upload
// copies it while it is open). A UTF-16 log of an older version (FF FE) is emptied. The log holds the
// user's identity and addresses: it is the user's alone, also when an older version made it readable.
int openLogFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ((status.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return -1;
    }
    unsigned char mark[2] = {0, 0};
    if (::pread(fd, mark, sizeof mark, 0) == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// Cuts the file to its last kTrimKeep bytes once it reached kTrimAt; the first kept byte may lie
// inside a record.
void trimIfLarge(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size < LogFileWriter::kTrimAt)
        return;
    std::string tail(LogFileWriter::kTrimKeep, '\0');
    off_t from = status.st_size - LogFileWriter::kTrimKeep;
    size_t got = 0;
    while (got < tail.size()) {
        ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, from + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // leave the file whole rather than lose it
        got += n;
    }
    if (::ftruncate(fd, 0) == 0)
        writeAll(fd, tail);
}

}  // namespace

LogFileWriter::LogFileWriter(std::string path) : path_(std::move(path)), thread_([this] { writerLoop(); }) {}

LogFileWriter::~LogFileWriter() {
    pending_.stop();
    thread_.join();
}

void LogFileWriter::writerLoop() {
    int fd = openLogFile(path_);
    // Without a file the records are still taken and emptied, so that callers never wait on them.
    auto write = [fd](std::string_view text) {
        if (fd < 0)
            return;
        if (writeAll(fd, text))
            trimIfLarge(fd);
    };
    while (pending_.drain(kWakePeriod, write)) {
    }
    if (fd >= 0)
        ::close(fd);
}

}  // namespace common
