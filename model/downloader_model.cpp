#include "model/downloader_model.h"

#include "base/log/log.h"

namespace {

// The shutdown's bound on the wait for each worker.
constexpr int kWorkerStopMs = 1000;

}  // namespace

QVDownloaderModel& QVDownloaderModel::instance() {
    // Never destroyed: worker threads still running at exit may read it.
    static QVDownloaderModel* const model = new QVDownloaderModel;
    return *model;
}

void QVDownloaderModel::clear() {
    exitFlag = true;
    // Cancelled before the wait, so that the wait is for a worker already on its way out.
    configDownloader.shutdown();
    imageDownloader.shutdown();
    configThread.stop(kWorkerStopMs);
    LOGP("clear end");
}
