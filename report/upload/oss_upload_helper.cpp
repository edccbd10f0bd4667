/*
 * Uploads a file in two requests on one MRCurlDownloader. A JSON POST to the API host asks for a
 * temporary upload URL and an object name. The reply is checked, and then the file goes to that
 * URL. objectName is written only when both steps succeed.
 */
#include "report/upload/oss_upload_helper.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <strings.h>

#include "base/log/log.h"
#include "report/upload/log_upload.h"
#include "utility/curl/curl_downloader.h"
#include "utility/json/json_reader.h"

namespace {

// Written once at start-up, before any upload thread exists.
std::string& uploadApiHost() {
    // Never deleted, so upload threads cut off at exit never see a destroyed string.
    static std::string* const host = new std::string;
    return *host;
}

std::string requestBody(const std::string& documentType, const std::string& contentType,
                        const std::string& mac, int type) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("documentType");
    // Strings are written with explicit lengths. The log upload, for example, sends
    // {"documentType":"zip","contentType":"application/zip","mac":...,"type":1}.
    writer.String(documentType.c_str(), documentType.size());
    writer.Key("contentType");
    writer.String(contentType.c_str(), contentType.size());
    writer.Key("mac");
    writer.String(mac.c_str(), mac.size());
    writer.Key("type");
    writer.Int(type);
    writer.EndObject();
    return buffer.GetString();
}

std::string stringMember(const rapidjson::Value& object, const char* name) {
    std::string value;
    // A value that is not an object gives an empty string, which callers treat as missing.
    if (object.IsObject())
        utility::json::readString(object, name, value);
    return value;
}

bool isHttpUrl(const std::string& url) {
    // A case-insensitive prefix test.
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace

void report::setUploadApiHost(std::string apiHost) {
    uploadApiHost() = std::move(apiHost);
}

bool MROSSUploadHelper::uploadFile(const std::string& filePath, const std::string& documentType,
                                   const std::string& contentType, const std::string& mac, int type,
                                   std::string& objectName) {
    MRCurlDownloader client;
    std::string response;
    const bool posted = client.postRequest(requestBody(documentType, contentType, mac, type),
                                           uploadApiHost() + "/mnq/oss/mnq/error-log-temporary-upload-url",
                                           {}, response, {kUrlRequestTimeoutMs, nullptr});
    LOGP("sucess %d", posted ? 1 : 0);
    if (!posted)
        return false;

    rapidjson::Document document;
    if (!utility::json::parseJson(response, document) || !document.IsObject()) {
        LOGP("data is not json");
        return false;
    }
    const auto codeMember = document.FindMember("code");
    const int code =
        codeMember != document.MemberEnd() && codeMember->value.IsInt() ? codeMember->value.GetInt() : 0;
    if (code != 200) {
        LOGP("error code %d msg %s", code, stringMember(document, "msg").c_str());
        return false;
    }
    const auto data = document.FindMember("data");
    const std::string url = data != document.MemberEnd() ? stringMember(data->value, "url") : std::string();
    const std::string name =
        data != document.MemberEnd() ? stringMember(data->value, "objectName") : std::string();
    // Both are needed: the URL to upload to and the name to hand back.
    if (url.empty() || name.empty()) {
        LOGP("uploadUrl or downloadUrl is empty");
        return false;
    }
    // The URL comes from the service; only a web upload may follow from it.
    if (!isHttpUrl(url)) {
        LOGP("upload url is not http or https");
        return false;
    }
    // Sent with the same content type the API was told about.
    const bool uploaded = client.uploadFile(filePath, url, contentType);
    LOGP("upload end %d", uploaded ? 1 : 0);
    if (!uploaded)
        return false;
    // Set only here, so on failure the caller's string is left as it was.
    objectName = name;
    return true;
}
