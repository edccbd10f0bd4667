#include "model/downloader_model.h"

QVDownloaderModel& QVDownloaderModel::instance() {
    static QVDownloaderModel model;
    return model;
}
