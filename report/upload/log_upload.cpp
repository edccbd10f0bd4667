#include "report/upload/log_upload.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/log/log.h"
#include "report/upload/log_archive.h"
#include "report/upload/oss_upload_helper.h"
#include "report/upload/packed_log.h"
#include "utility/ufile.h"

namespace report {
namespace {

constexpr const char* kTag = "uploadLogFile";

// A fresh folder of this run under "log_copy/" (ending with "/"); empty when none can be made. Another
// run may remove an empty "log_copy/" between the two steps, hence the retries.
std::string makeRunFolder(const std::string& workRoot) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        utility::ufile::makeDir(workRoot);
        std::string pattern = workRoot + "run-XXXXXX";
        if (mkdtemp(pattern.data()))
            return pattern + "/";
    }
    return {};
}

void removeRunFolder(const std::string& workRoot, const std::string& runFolder) {
    utility::ufile::removeDir(runFolder);
    // Fails, as it should, while another run still works there.
    rmdir(workRoot.c_str());
}

std::string localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return packedLogName(local);
}

// Returns the stored object's name, empty when the logs could not be packed or uploaded.
std::string packAndUpload(const std::string& pcid) {
    LOGT(kTag, "start upload file");
    const std::string appData = utility::ufile::getAppDataDirWithSlash();
    const std::string workRoot = appData.empty() ? std::string() : appData + "downloader/log_copy/";
    const std::string runFolder = workRoot.empty() ? std::string() : makeRunFolder(workRoot);
    const std::string packedPath = runFolder + localTimeNow();
    if (runFolder.empty()) {
        LOGT(kTag, "cant open file %s", packedPath.c_str());
        return {};
    }

    std::string objectName;
    if (writePackedLog(packedPath, existingLogSources(appData))) {
        const std::string archivePath = packedPath + ".zip";
        if (!zipSingleFile(packedPath, archivePath))
            LOGT(kTag, "zip file failed");
        LOGT(kTag, "start upload file 2");
        if (!MROSSUploadHelper::uploadFile(archivePath, "zip", "application/zip", pcid, 1, objectName))
            objectName.clear();
    }
    removeRunFolder(workRoot, runFolder);
    return objectName;
}

void run(const UploadCompletion& completion, const std::string& pcid) {
    const std::string objectName = packAndUpload(pcid);
    if (completion)
        completion(!objectName.empty(), objectName);
}

struct RunningUploads {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

// Never destroyed: a run cut off at exit may still end after the static destructors.
RunningUploads& runningUploads() {
    static auto* uploads = new RunningUploads;
    return *uploads;
}

void countRun(int change) {
    RunningUploads& uploads = runningUploads();
    std::lock_guard lock(uploads.mutex);
    uploads.count += change;
    if (uploads.count == 0)
        uploads.ended.notify_all();
}

void runCounted(const UploadCompletion& completion, const std::string& pcid) {
    run(completion, pcid);
    countRun(-1);
}

}  // namespace

void uploadLogFile(bool asynchronous, UploadCompletion completion, const std::string& pcid) {
    if (asynchronous) {
        countRun(+1);
        try {
            std::thread(runCounted, completion, pcid).detach();
            return;
        } catch (const std::system_error& error) {
            countRun(-1);
            // Without a thread the upload runs here rather than the report being lost.
            LOGT(kTag, "no thread for the upload: %s", error.what());
        }
    }
    run(completion, pcid);
}

bool waitForLogUploads(int timeoutMs) {
    RunningUploads& uploads = runningUploads();
    std::unique_lock lock(uploads.mutex);
    return uploads.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return uploads.count == 0; });
}

}  // namespace report
