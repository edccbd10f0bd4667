#pragma once
// Failure reports that carry the logs: the logs are uploaded first, then the event is reported with
// "failure_reason" and "fail_url" (the stored object's name, empty when the upload failed) and the
// reporter is flushed. `pcid` is the machine identifier sent with the upload.

#include <string>

namespace report {

// "downloader_install_fail". Synchronous only when the process is about to end.
void reportInstallFailWithLogs(const std::string& reason, bool asynchronous, const std::string& pcid);
// "download_fail", asynchronous; `reason` is the download failure's two numbers joined by "_".
void reportDownloadFailWithLogs(const std::string& reason, const std::string& pcid);
// "downloader_exit", synchronous: called at exit before the reporter stops.
void reportExitWithLogs(const std::string& reason, const std::string& pcid);

}  // namespace report
