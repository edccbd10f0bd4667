#include "standin/services/request_record.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace standin {

void RequestRecord::add(const httplib::Request& request, const httplib::Response& response) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("method");
    writer.String(request.method.c_str(), request.method.size());
    writer.Key("path");
    writer.String(request.path.c_str(), request.path.size());
    writer.Key("status");
    // Routes that leave the status alone answer 200.
    writer.Int(response.status == -1 ? 200 : response.status);
    writer.Key("bodyBytes");
    writer.Uint64(request.body.size());
    writer.Key("headers");
    writer.StartObject();
    for (const auto& [name, value] : request.headers) {
        writer.Key(name.c_str(), name.size());
        writer.String(value.c_str(), value.size());
    }
    writer.EndObject();
    writer.EndObject();
    file_.append(buffer.GetString());
}

}  // namespace standin
