/*
 * Builds compact JSON objects with RapidJSON and appends each one as a line to one of three files.
 * The method and path fields are written by one helper, and the headers by another. arrived() runs
 * first, add() runs after the route has answered, and delivered() runs when a file body finishes
 * or breaks off.
 */
#include "standin/services/request_record.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace standin {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Used by both arrived() and add(), so the "method" and "path" keys read the same in both files.
void writeRequestLine(Writer& writer, const httplib::Request& request) {
    writer.Key("method");
    writer.String(request.method.c_str(), request.method.size());
    writer.Key("path");
    writer.String(request.path.c_str(), request.path.size());
}

// Headers become a nested object, one key per pair, in the order the request's header map holds
// them.
void writeHeaders(Writer& writer, const httplib::Request& request) {
    writer.Key("headers");
    writer.StartObject();
    for (const auto& [name, value] : request.headers) {
        writer.Key(name.c_str(), name.size());
        writer.String(value.c_str(), value.size());
    }
    writer.EndObject();
}

}  // namespace

// Called before any fault or route handler acts, so even a request that is held back shows up
// here.
void RequestRecord::arrived(const httplib::Request& request) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writeRequestLine(writer, request);
    writeHeaders(writer, request);
    writer.EndObject();
    // The writer escapes control characters inside strings, so the line never contains a raw line
    // break, as append() requires.
    arrivals_.append(buffer.GetString());
}

// `first` is the file offset where the body began. `sent` counts the body bytes written.
void RequestRecord::delivered(const std::string& path, int status, std::uintmax_t first, std::uintmax_t sent,
                              bool complete) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("path");
    writer.String(path.c_str(), path.size());
    writer.Key("status");
    writer.Int(status);
    writer.Key("first");
    writer.Uint64(first);
    writer.Key("sent");
    writer.Uint64(sent);
    writer.Key("complete");
    writer.Bool(complete);
    writer.EndObject();
    deliveries_.append(buffer.GetString());
}

void RequestRecord::add(const httplib::Request& request, const httplib::Response& response) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writeRequestLine(writer, request);
    writer.Key("status");
    // Routes that leave the status alone answer 200.
    writer.Int(response.status == -1 ? 200 : response.status);
    writer.Key("bodyBytes");
    // This is the size of the request's body, not the answer's.
    writer.Uint64(request.body.size());
    writeHeaders(writer, request);
    writer.EndObject();
    file_.append(buffer.GetString());
}

}  // namespace standin
