#include "utility/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "utility/atomic_file.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"

namespace utility::registry_store {
namespace {

std::string storeFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (configHome && configHome[0] == '/') {
        base = configHome;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/orvelle-registry";
}

bool makeStoreFolder(const std::string& folder) {
    const auto slash = folder.rfind('/');
    if (slash != 0 && !ufile::makeDir(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool readStore(const std::string& file, IniFile& store) {
    std::string bytes;
    if (!readWholeFile(file, IniFile::kMaxFileSize, bytes)) {
        store = IniFile();
        // Missing is empty; oversized counts as corrupt.
        return errno == ENOENT || errno == EFBIG;
    }
    const bool corrupt = bytes.find('\0') != std::string::npos || !isValidUtf8(bytes);
    store = corrupt ? IniFile() : IniFile::parse(bytes);
    return true;
}

class FileLock {
  public:
    explicit FileLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd_);
            fd_ = -1;
            errno = err;
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_;
};

}  // namespace

std::string path(RegRoot root) {
    const std::string folder = storeFolder();
    if (folder.empty())
        return {};
    return folder + (root == RegRoot::CurrentUser ? "/HKEY_CURRENT_USER.ini" : "/HKEY_LOCAL_MACHINE.ini");
}

bool read(RegRoot root, IniFile& store) {
    const std::string file = path(root);
    if (file.empty()) {
        store = IniFile();
        errno = ENOENT;
        return false;
    }
    return readStore(file, store);
}

bool update(RegRoot root, const std::function<bool(IniFile&)>& change) {
    const std::string file = path(root);
    if (file.empty()) {
        errno = ENOENT;
        return false;
    }
    if (!makeStoreFolder(file.substr(0, file.rfind('/'))))
        return false;
    FileLock lock(file + ".lock");
    if (!lock.held())
        return false;
    IniFile store;
    if (!readStore(file, store))
        return false;
    if (!change(store))
        return true;
    return writeFileAtomically(file, store.text(), 0600);
}

}  // namespace utility::registry_store
