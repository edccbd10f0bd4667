#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/log/log.h"
#include "model/downloader_model.h"
#include "utility/ipc/channel_codes.h"
#include "utility/ipc/window_ipc.h"
#include "utility/ufile.h"
#include "utility/unique_fd.h"

namespace {

// Takes the lock file of the single instance; invalid with errno set when it cannot be had.
utility::UniqueFd lockSingleInstance() {
    const std::string folder = utility::ufile::runtimeDir();
    if (folder.empty()) {
        errno = EACCES;
        return {};
    }
    const std::string path = folder + "/" + utility::kDownloaderChannelName + ".lock";
    utility::UniqueFd fd = utility::openRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        fd.reset();
    return fd;
}

}  // namespace

bool QVDownloaderModel::popupExistPwnd() {
    utility::UniqueFd lock = lockSingleInstance();
    if (lock) {
        // Held for the life of the process.
        instanceMutex = lock.release();
        LOGP("CCmdLine::popupExistPwnd not exist");
        return false;
    }
    const int lockError = errno;
    utility::WindowIPC channel;
    const bool opened = channel.open(utility::kDownloaderChannelName);
    // The plain message first, which a first copy of any version understands; then the token this copy's
    // launcher gave it, since the first copy's window is the one to come forward.
    const bool signalled = opened && channel.postMessage(utility::kMsgAnotherCopyStarted, 0, 0);
    if (signalled && !activationToken.empty())
        channel.postMessage(utility::kMsgAnotherCopyStarted, 0, 0, activationToken);
    // A lock that cannot be made at all says nothing about another copy: unless one answers, run.
    if (lockError != EWOULDBLOCK && !signalled) {
        LOGP("single instance lock failed! error = %d.", lockError);
        return false;
    }
    LOGP("QVDownloaderModel::popupExistPwnd exist");
    return true;
}
