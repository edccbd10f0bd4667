#include "model/downloader_model.h"

#include <unistd.h>

#include "base/log/log.h"
#include "base/tasks/task_dispatcher.h"
#include "utility/ufile.h"

namespace {

// The shutdown's bound on the wait for each worker.
constexpr int kWorkerStopMs = 1000;

}  // namespace

QVDownloaderModel& QVDownloaderModel::instance() {
    // Never destroyed: worker threads still running at exit may read it.
    static QVDownloaderModel* const model = new QVDownloaderModel;
    return *model;
}

PlayerConfig QVDownloaderModel::activeConfig() const {
    std::lock_guard<std::mutex> lock(playerConfigLock);
    return playerConfig;
}

AppProfile QVDownloaderModel::profile() const {
    std::lock_guard<std::mutex> lock(profileLock);
    return publishedProfile;
}

void QVDownloaderModel::publishProfile(AppProfile value) {
    std::lock_guard<std::mutex> lock(profileLock);
    publishedProfile = std::move(value);
}

void QVDownloaderModel::clear(const std::function<std::string()>& packagePath) {
    if (cleared)
        return;
    cleared = true;
    exitFlag = true;
    waitTimer.stop();
    if (instanceMutex >= 0) {
        ::close(instanceMutex);
        instanceMutex = -1;
    }
    // Cancelled before the waits, so that each wait is for a worker already on its way out.
    configDownloader.shutdown();
    imageDownloader.shutdown();
    checkMainExeThread.requestStop();
    configThread.stop(kWorkerStopMs);
    installerThread.stop(kWorkerStopMs);
    downloadThread.stop(kWorkerStopMs);
    checkMainExeThread.stop(kWorkerStopMs);
    if (TaskDispatcher* dispatcher = TaskDispatcher::instance()) {
        dispatcher->cancel(this);
        dispatcher->cancel(TaskDispatcher::defaultOwner());
    }
    if (deletePackage && packagePath) {
        const std::string path = packagePath();
        LOGP("need delete file:%s", path.c_str());
        if (utility::ufile::exists(path)) {
            LOGP("delete file");
            utility::ufile::removeFile(path);
            LOGP("delete file end");
        }
    }
    LOGP("clear end");
}
