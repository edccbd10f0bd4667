/*
 * Three event names share one path: upload the logs, queue the event with the reason and the
 * object name from the completion, then flush.
 */
#include "report/upload/failure_reports.h"

#include "report/reporter.h"
#include "report/upload/log_upload.h"

namespace report {
namespace {

void reportAfterUpload(const char* eventKey, const std::string& reason, bool asynchronous,
                       const std::string& pcid) {
    // The key is captured as a pointer, which stays valid because every caller passes a literal.
    // The reason is copied because an asynchronous upload outlives the caller. The success flag
    // goes unused, since an empty name already marks failure.
    uploadLogFile(
        asynchronous,
        [eventKey, reason](bool, const std::string& objectName) {
            MRReporter::instance().report(eventKey, [reason, objectName](
                                                        rapidjson::Value& properties,
                                                        rapidjson::Document::AllocatorType& allocator) {
                properties.AddMember("failure_reason", rapidjson::Value(reason.c_str(), allocator),
                                     allocator);
                properties.AddMember("fail_url", rapidjson::Value(objectName.c_str(), allocator), allocator);
            });
            // Sends without waiting for the queue to fill or for the timer.
            MRReporter::instance().flush();
        },
        pcid);
}

}  // namespace

void reportInstallFailWithLogs(const std::string& reason, bool asynchronous, const std::string& pcid) {
    reportAfterUpload("downloader_install_fail", reason, asynchronous, pcid);
}

void reportDownloadFailWithLogs(const std::string& reason, const std::string& pcid) {
    reportAfterUpload("download_fail", reason, true, pcid);
}

void reportExitWithLogs(const std::string& reason, const std::string& pcid) {
    reportAfterUpload("downloader_exit", reason, false, pcid);
}

}  // namespace report
