#pragma once
// Packs the tails of the downloader's and the player's logs, zips them and uploads the archive
// (MROSSUploadHelper), then tells the caller the stored object's name.
//
// Each run works in its own folder under the data folder's "log_copy/", removed before the completion
// call, so runs at the same time never touch each other's files. An asynchronous run is a detached
// thread that holds no lock of ours while it works; shutdown gives the running ones a bounded wait
// (waitForLogUploads), and one still uploading after that is cut off when the process ends.

#include <functional>
#include <string>

namespace report {

// (success, stored object name; empty on failure). Runs on the thread that did the upload.
using UploadCompletion = std::function<void(bool success, const std::string& objectName)>;

// The API host ("http[s]://host[:port]") that hands out upload URLs. Start-up sets it once, before any
// upload can start.
void setUploadApiHost(std::string apiHost);

// `pcid` is the machine identifier sent as "mac". Asynchronous: returns at once and completes on a new
// thread; otherwise completes before returning.
void uploadLogFile(bool asynchronous, UploadCompletion completion, const std::string& pcid);

// Shutdown, before the reporter stops, so that the reports of the runs that end in time still go:
// waits up to `timeoutMs` for the asynchronous runs; true when none is left.
bool waitForLogUploads(int timeoutMs);

}  // namespace report
