/*
 * Keeps one INI file per registry root in a per-user folder, and reads or updates each file whole.
 * read treats a missing or corrupt file as an empty store. update holds an exclusive flock on a
 * sibling .lock file for the whole read, change and write, and writes only when the change reports
 * one.
 */
#include "utility/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "base/log/log.h"
#include "utility/atomic_file.h"
#include "utility/own_file.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"
#include "utility/unique_fd.h"

namespace utility::registry_store {
namespace {

std::string storeFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // Only absolute values count: HOME=/home/u with XDG_CONFIG_HOME unset or relative gives a
    // folder under /home/u/.config. With neither, the empty result makes every call fail with
    // ENOENT.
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
    // The parent is made first unless it is the root directory. The store folder itself is private
    // (0700) and may already exist.
    if (slash != 0 && !ufile::makeDir(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

enum class StoreState { Read, Missing, Corrupt, Unreadable };

StoreState readStore(const std::string& file, IniFile& store) {
    store = IniFile();
    FileRead read = readOwnFileCapped(file, IniFile::kMaxFileSize);
    if (!read.ok()) {
        errno = read.error;
        // Oversized counts as corrupt.
        return read.error == ENOENT  ? StoreState::Missing
               : read.error == EFBIG ? StoreState::Corrupt
                                     : StoreState::Unreadable;
    }
    if (read.bytes.find('\0') != std::string::npos || !isValidUtf8(read.bytes))
        return StoreState::Corrupt;
    store = IniFile::parse(read.bytes);
    return StoreState::Read;
}

// A store that does not parse is kept for whoever can mend it, never overwritten.
bool moveAside(const std::string& file) {
    const std::string aside = file + ".corrupt-" + std::to_string(::time(nullptr));
    if (!ufile::moveFile(file, aside, 0))
        return false;
    LOGP("registry store %s is corrupt, moved aside to %s", file.c_str(), aside.c_str());
    return true;
}

UniqueFd lockFile(const std::string& path) {
    UniqueFd fd = openRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    // flock is retried on EINTR; any other error drops the descriptor, which ends the loop with an
    // invalid result.
    while (fd && ::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            fd.reset();
    }
    return fd;
}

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
    const StoreState state = readStore(file, store);
    // Missing and Corrupt still return true with the empty store, so callers see an absent key
    // rather than a failure.
    return state != StoreState::Unreadable;
}

bool update(RegRoot root, const std::function<bool(IniFile&)>& change) {
    const std::string file = path(root);
    if (file.empty()) {
        errno = ENOENT;
        return false;
    }
    if (!makeStoreFolder(file.substr(0, file.rfind('/'))))
        return false;
    const UniqueFd lock = lockFile(file + ".lock");
    if (!lock)
        return false;
    IniFile store;
    const StoreState state = readStore(file, store);
    // A corrupt file is renamed aside and the change starts from an empty store; if the file
    // cannot be moved, nothing is written.
    if (state == StoreState::Unreadable || (state == StoreState::Corrupt && !moveAside(file)))
        return false;
    // A change returning false means there is nothing to store; the update still counts as
    // successful.
    if (!change(store))
        return true;
    return writeFileAtomically(file, store.text(), 0600);
}

}  // namespace utility::registry_store
