#pragma once
// Packs the tails of the downloader's and the player's logs, zips them and uploads the archive
// (MROSSUploadHelper), then tells the caller the stored object's name.
//
// Each run works in its own folder under the data folder's "log_copy/", removed before the completion
// call, so runs at the same time never touch each other's files. An asynchronous run is a detached
// thread that holds no lock of ours between its steps; one still uploading when the process ends is
// simply cut off.

#include <functional>
#include <string>

namespace report {

// (success, stored object name; empty on failure). Runs on the thread that did the upload.
using UploadCompletion = std::function<void(bool success, const std::string& objectName)>;

// `pcid` is the machine identifier sent as "mac". Asynchronous: returns at once and completes on a new
// thread; otherwise completes before returning.
void uploadLogFile(bool asynchronous, UploadCompletion completion, const std::string& pcid);

}  // namespace report
