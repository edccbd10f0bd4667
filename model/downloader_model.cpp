#include "model/downloader_model.h"

QVDownloaderModel& QVDownloaderModel::instance() {
    // Never destroyed: worker threads still running at exit may read it.
    static QVDownloaderModel* const model = new QVDownloaderModel;
    return *model;
}
