#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/log/log.h"
#include "model/downloader_model.h"
#include "utility/ipc/channel_codes.h"
#include "utility/ipc/window_ipc.h"
#include "utility/ufile.h"

namespace {

// Takes the lock file of the single instance; -1 with errno set when it cannot be had.
int lockSingleInstance() {
    const std::string folder = utility::ufile::runtimeDir();
    if (folder.empty()) {
        errno = EACCES;
        return -1;
    }
    const std::string path = folder + "/" + utility::kDownloaderChannelName + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

bool QVDownloaderModel::popupExistPwnd() {
    const int lock = lockSingleInstance();
    if (lock >= 0) {
        instanceMutex = lock;
        LOGP("CCmdLine::popupExistPwnd not exist");
        return false;
    }
    const int lockError = errno;
    utility::WindowIPC channel;
    const bool signalled = channel.open(utility::kDownloaderChannelName) &&
                           channel.postMessage(utility::kMsgAnotherCopyStarted, 0, 0);
    // A lock that cannot be made at all says nothing about another copy: unless one answers, run.
    if (lockError != EWOULDBLOCK && !signalled) {
        LOGP("single instance lock failed! error = %d.", lockError);
        return false;
    }
    LOGP("QVDownloaderModel::popupExistPwnd exist");
    return true;
}
