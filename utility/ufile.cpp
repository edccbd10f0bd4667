/*
 * Implements file and folder helpers over POSIX calls: directory trees, moves with replace, copy
 * and durability options, recursive removal, path splitting, XDG folder lookups and private
 * per-user folders. A move tries a rename first. It falls back to a copy through a temporary file
 * only across file systems, and only when allowed. The private-folder helpers check owner and mode
 * with lstat before a folder is handed out.
 */
#include "utility/ufile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/log/log.h"
#include "utility/file_read.h"
#include "utility/unique_fd.h"
#include "utility/user_folders.h"

namespace utility::ufile {
namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; errno tells why it failed.
bool makeDirTree(const std::string& path) {
    // An empty path creates nothing and is refused with ENOENT.
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string::size_type pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips a leading slash, so each prefix ends just before a
        // separator. Example: "/a/b" makes "/a", then "/a/b". A doubled slash gives a prefix
        // ending in '/', which is skipped.
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == '/')
            continue;
        // EEXIST is accepted at each level even when the name is a file; the final isDirectory
        // check turns that case into ENOTDIR.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    if (isDirectory(path))
        return true;
    errno = ENOTDIR;
    return false;
}

bool syncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // fsync on the folder makes the directory entry from a rename or link durable.
    return fd && ::fsync(fd.get()) == 0;
}

// Copies a regular file beside `to` and renames it into place, so a half-copied target never shows.
bool copyFileInto(const std::string& from, const std::string& to, bool replace) {
    const UniqueFd in = openRegularFile(from, O_RDONLY);
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0)
        return false;
    // The process id in the name keeps two processes copying to the same target apart, and O_EXCL
    // refuses a leftover of the same name.
    const std::string temp = to + ".mvtmp" + std::to_string(::getpid());
    UniqueFd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
    if (!out)
        return false;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        // A negative count or a failed write ends the copy with ok false; zero ends it as
        // complete.
        const ssize_t n = readFull(in.get(), buffer, sizeof buffer);
        if (n < 0 || (n > 0 && !writeFull(out.get(), buffer, static_cast<size_t>(n))))
            ok = false;
        if (n <= 0 || !ok)
            break;
    }
    ok = ok && ::fsync(out.get()) == 0;
    // errno is saved here and restored at the end, so the unlink below cannot replace the cause of
    // the failure.
    int err = errno;
    out.reset();
    if (ok) {
        // Without replace, link creates the target only when the name is free and fails with
        // EEXIST otherwise. The temporary name is then unlinked, which leaves the target in place.
        ok = replace ? ::rename(temp.c_str(), to.c_str()) == 0 : ::link(temp.c_str(), to.c_str()) == 0;
        err = errno;
    }
    if (!ok || !replace)
        ::unlink(temp.c_str());
    errno = err;
    return ok;
}

bool moveWithFlags(const std::string& from, const std::string& to, unsigned flags) {
    const bool replace = flags & kMoveReplaceExisting;
    // RENAME_NOREPLACE makes the no-replace case a single rename where the file system supports
    // it.
    int rc = replace ? ::rename(from.c_str(), to.c_str())
                     : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && errno == EINVAL) {
        // File systems without RENAME_NOREPLACE: check, then rename.
        struct stat st {};
        // lstat sees a dangling link as existing, so a link at the target is not replaced.
        if (::lstat(to.c_str(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        rc = ::rename(from.c_str(), to.c_str());
    }
    // EXDEV means the paths are on different file systems. Only then, and only with
    // kMoveCopyAllowed, is the file copied and the source removed.
    if (rc != 0 && errno == EXDEV && (flags & kMoveCopyAllowed)) {
        if (!copyFileInto(from, to, replace))
            return false;
        if (::unlink(from.c_str()) != 0)
            return false;
        rc = 0;
    }
    if (rc != 0)
        return false;
    if (flags & kMoveWriteThrough)
        return syncFolderOf(to);
    return true;
}

bool isSafeRuntimeFolder(const std::string& path) {
    struct stat st {};
    // lstat, not stat, so a symbolic link fails S_ISDIR even when it points to a folder. The mode
    // must be exactly 0700, not merely narrower.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0777) == 0700;
}

// Creates the folder 0700 when missing (the umask may narrow the mode, never widen it, so it is set
// again) and keeps it only when it is a private folder of this user.
bool takePrivateFolder(const std::string& folder) {
    // chmod runs only on a folder this call created; an existing one is judged as found.
    if (::mkdir(folder.c_str(), 0700) == 0)
        ::chmod(folder.c_str(), 0700);
    if (isSafeRuntimeFolder(folder))
        return true;
    LOGP("runtime folder [ %s ] is not private to this user", folder.c_str());
    return false;
}

std::string cacheDir() {
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome && cacheHome[0] == '/')
        return cacheHome;
    const std::string home = homeDir();
    return home.empty() ? std::string() : home + "/.cache";
}

}  // namespace

bool exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool makeDir(const std::string& path) {
    if (makeDirTree(path))
        return true;
    LOGP("make dir failed! error = %d.", errno);
    return false;
}

bool moveFile(const std::string& from, const std::string& to, unsigned flags) {
    if (moveWithFlags(from, to, flags))
        return true;
    LOGP("move file from [ %s ] to [ %s ] flag = %d failed! error = %d.", from.c_str(), to.c_str(),
         static_cast<int>(flags), errno);
    return false;
}

bool removeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0)
        return true;
    LOGP("removeFile file from [ %s ] error = %d.", path.c_str(), errno);
    return false;
}

bool removeDir(const std::string& path) {
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "/" + name;
            struct stat st {};
            // A link to a folder is removed as a link; its target stays untouched.
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                // A failure inside a child folder is logged there and the walk goes on; the final
                // rmdir then fails on whatever remains.
                removeDir(child);
                continue;
            }
            if (::unlink(child.c_str()) != 0)
                LOGP("DeleteFile fileName = %s error = %d", child.c_str(), errno);
        }
        ::closedir(dir);
    }
    if (::rmdir(path.c_str()) == 0)
        return true;
    LOGP("RemoveDirectory error = %d", errno);
    return false;
}

std::string getExeDir() {
    const std::string path = ownExecutablePath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string getBaseName(const std::string& path, bool keepExtension) {
    auto sep = path.rfind('/');
    // A backslash is used only when the path has no slash at all. A name with no separator gives
    // empty text. Only the last extension is dropped: "dir/x.tar.gz" gives "x.tar".
    if (sep == std::string::npos)
        sep = path.rfind('\\');
    if (sep == std::string::npos)
        return {};
    std::string name = path.substr(sep + 1);
    if (!keepExtension) {
        const auto dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    return name;
}

std::string getAppDataDir() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return dataHome;
    const std::string home = homeDir();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string getAppDataDirWithSlash() {
    std::string folder = getAppDataDir();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string getExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    // A dot followed by a separator belongs to a folder name, so "/a.b/c" has no extension, while
    // "x.tar.gz" gives ".gz" with its dot.
    const auto slash = path.find_first_of("/\\", dot);
    return slash == std::string::npos ? path.substr(dot) : std::string();
}

bool getFileSize(const std::string& path, std::uint64_t& size) {
    const UniqueFd fd = openRegularFile(path, O_RDONLY);
    struct stat st {};
    const bool ok = fd && ::fstat(fd.get(), &st) == 0;
    if (ok)
        size = static_cast<std::uint64_t>(st.st_size);
    return ok;
}

std::string privateRuntimeFolder(const std::string& runtimeHome, const std::string& sharedTemp,
                                 const std::string& cacheHome) {
    if (!runtimeHome.empty() && runtimeHome[0] == '/') {
        std::string folder = runtimeHome;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (isSafeRuntimeFolder(folder))
            return folder;
        LOGP("runtime folder [ %s ] is not private to this user", folder.c_str());
    }
    const std::string suffix = "/mirelo-" + std::to_string(::getuid());
    if (!sharedTemp.empty() && takePrivateFolder(sharedTemp + suffix))
        return sharedTemp + suffix;
    // Another user may take the shared name first; the cache folder is this user's alone.
    if (cacheHome.empty() || cacheHome[0] != '/' || !makeDirTree(cacheHome))
        return {};
    // makeDirTree above creates the cache folder and its parents, since mkdir of the private
    // folder creates only the last level.
    return takePrivateFolder(cacheHome + suffix) ? cacheHome + suffix : std::string();
}

std::string runtimeDir() {
    const char* runtimeHome = std::getenv("XDG_RUNTIME_DIR");
    return privateRuntimeFolder(runtimeHome ? runtimeHome : "", "/tmp", cacheDir());
}

bool makePrivateDir(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeDirTree(path.substr(0, slash))) {
        LOGP("make dir failed! error = %d.", errno);
        return false;
    }
    // EEXIST is allowed here; the lstat check below decides whether the existing entry can be
    // used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        LOGP("make dir failed! error = %d.", errno);
        return false;
    }
    // A folder left by an older version is narrowed when it is ours.
    struct stat st {};
    // An existing folder owned by this user but wider than 0700 is narrowed rather than refused. A
    // link, a file or another owner's folder fails.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        ((st.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0)) {
        LOGP("make dir failed! error = %d.", errno ? errno : ENOTDIR);
        return false;
    }
    return true;
}

}  // namespace utility::ufile
