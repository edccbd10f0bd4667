/*
 * Clears the model, passing a callback that returns this run's package path, then sends the exit
 * report with logs when the model asks for it.
 */
#include "app/controller/model_cleanup.h"

#include "model/downloader_model.h"
#include "report/upload/failure_reports.h"

namespace controller {

void cleanUpModel(QVDownloaderModel& model) {
    model.clear([&model] { return model.packageFilePath(); });
    if (model.uploadLogsOnExit)
        report::reportExitWithLogs("downloading", model.pcid);
}

}  // namespace controller
