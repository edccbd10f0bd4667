/*
 * Serves the upload-URL POST route. It checks the JSON body, appends every request to the
 * "upload_url_requests.jsonl" log as one line, and either returns an error or issues a ticket from
 * the shared UploadTickets along with a URL back to this server's "/oss/upload" route. Three fault
 * keys, built from the route path, are taken in order: "#empty" and "#code" end the request before
 * any ticket exists, while "#no-object-name" is taken only after a ticket has been issued.
 */
#include "standin/services/upload_url_route.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "standin/services/json_lines_file.h"

namespace standin {
namespace {

// Only these three members and their JSON types are checked; other members such as "mac" are
// neither required nor looked at. Because rapidjson parses 1.0 as a double, a "type" of 1.0 fails
// IsInt() and the request gets 400.
bool isWellFormed(const std::string& body) {
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    return !document.HasParseError() && document.IsObject() && document.HasMember("documentType") &&
           document["documentType"].IsString() && document.HasMember("contentType") &&
           document["contentType"].IsString() && document.HasMember("type") && document["type"].IsInt();
}

// The writer escapes the body as a JSON string, so even a body that is not JSON, or that contains
// newlines, stays on a single log line.
std::string requestLine(const std::string& body, const std::string& objectName) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("body");
    writer.String(body.c_str(), body.size());
    writer.Key("objectName");
    writer.String(objectName.c_str(), objectName.size());
    writer.EndObject();
    return buffer.GetString();
}

// "data" is written when there is a URL; "objectName" in it when there is a name.
std::string answer(int code, const char* msg, const std::string* url, const std::string* objectName) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("code");
    writer.Int(code);
    writer.Key("msg");
    writer.String(msg);
    if (url) {
        writer.Key("data");
        writer.StartObject();
        writer.Key("url");
        writer.String(url->c_str(), url->size());
        if (objectName) {
            writer.Key("objectName");
            writer.String(objectName->c_str(), objectName->size());
        }
        writer.EndObject();
    }
    writer.EndObject();
    return buffer.GetString();
}

// The URL the client reaches this server by.
std::string uploadUrl(const httplib::Request& request, const std::string& token) {
    return "http://" + request.get_header_value("Host") + "/oss/upload?ticket=" + token;
}

}  // namespace

void addUploadUrlRoute(httplib::Server& server, ServiceContext& context,
                       std::shared_ptr<UploadTickets> tickets) {
    // Created once per registration and shared into the handler, so every request appends to the
    // same file object.
    auto requests = std::make_shared<JsonLinesFile>(context.dataFolder / "upload_url_requests.jsonl");
    const std::string path = kUploadUrlPath;
    server.Post(path, context.guarded([&context, tickets, requests, path](const httplib::Request& request,
                                                                          httplib::Response& response) {
        // A malformed body is logged and answered before any fault is taken, so it does not use up
        // one of a fault's "times".
        if (!isWellFormed(request.body)) {
            requests->append(requestLine(request.body, ""));
            response.status = 400;
            response.set_content(R"({"code":400,"msg":"bad body"})", "application/json");
            return;
        }
        // A status of zero means no fault is active on this key; in that case the request falls
        // through to the next check.
        if (const Fault empty = context.faults.take(path + "#empty"); empty.status != 0) {
            requests->append(requestLine(request.body, ""));
            response.status = empty.status;
            response.set_content("", "application/json");
            return;
        }
        // The fault's status goes only into the JSON "code"; response.status is never set on this
        // path.
        if (const Fault refused = context.faults.take(path + "#code"); refused.status != 0) {
            requests->append(requestLine(request.body, ""));
            response.set_content(answer(refused.status, "refused by fault", nullptr, nullptr),
                                 "application/json");
            return;
        }
        // The ticket is issued before the "#no-object-name" fault is taken. The returned URL
        // therefore still works, and the log records the real object name even when the answer
        // leaves it out.
        const UploadTickets::Ticket ticket = tickets->issue();
        requests->append(requestLine(request.body, ticket.objectName));
        const Fault nameless = context.faults.take(path + "#no-object-name");
        if (nameless.status != 0)
            response.status = nameless.status;
        const std::string url = uploadUrl(request, ticket.token);
        response.set_content(answer(200, "", &url, nameless.status != 0 ? nullptr : &ticket.objectName),
                             "application/json");
    }));
}

}  // namespace standin
