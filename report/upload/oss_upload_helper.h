#pragma once
// MROSSUploadHelper: uploads a file to the maker's storage. Asks the API host for a temporary upload
// URL and the stored object's name, then uploads the file to that URL.

#include <string>

class MROSSUploadHelper {
  public:
    // The upload-URL request must not hold an upload (and the exit that may wait for it) forever.
    static constexpr long kUrlRequestTimeoutMs = 30000;

    // True, with `objectName` set, when the file was stored. Only http and https upload URLs are used.
    static bool uploadFile(const std::string& filePath, const std::string& documentType,
                           const std::string& contentType, const std::string& mac, int type,
                           std::string& objectName);
};
