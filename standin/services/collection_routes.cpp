#include "standin/services/collection_routes.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <memory>
#include <optional>

#include "config/settings.h"
#include "report/telemetry_signature.h"
#include "standin/services/json_lines_file.h"

namespace standin {
namespace {

std::optional<long long> parseTimestamp(const std::string& text) {
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// {"reason":..., "timestamp":..., "signature":..., "body":"<as received>"}
std::string rejectedLine(const char* reason, const httplib::Request& request) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    auto member = [&](const char* name, const std::string& value) {
        writer.Key(name);
        writer.String(value.c_str(), value.size());
    };
    writer.StartObject();
    member("reason", reason);
    member("timestamp", request.get_header_value("timestamp"));
    member("signature", request.get_header_value("signature"));
    member("body", request.body);
    writer.EndObject();
    return buffer.GetString();
}

std::string compact(const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

void addCollectionRoutes(httplib::Server& server, ServiceContext& context) {
    auto accepted = std::make_shared<JsonLinesFile>(context.dataFolder / "collection.jsonl");
    auto rejected = std::make_shared<JsonLinesFile>(context.dataFolder / "collection_rejected.jsonl");
    server.Post(
        "/collection/biz/upload",
        context.guarded([accepted, rejected](const httplib::Request& request, httplib::Response& response) {
            rapidjson::Document batch;
            batch.Parse(request.body.c_str(), request.body.size());
            if (batch.HasParseError() || !batch.IsArray()) {
                rejected->append(rejectedLine("body", request));
                response.status = 400;
                response.set_content(R"({"code":400,"msg":"bad body"})", "application/json");
                return;
            }
            const auto& settings = config::settings();
            auto timestamp = parseTimestamp(request.get_header_value("timestamp"));
            std::string expected;
            if (timestamp) {
                expected = report::telemetrySignature(report::telemetryDigest(
                    settings.telemetrySalt, *timestamp, batch.Size(), settings.telemetryMultiplier));
            }
            if (expected.empty() || request.get_header_value("signature") != expected) {
                rejected->append(rejectedLine("signature", request));
                response.status = 403;
                response.set_content(R"({"code":403,"msg":"bad signature"})", "application/json");
                return;
            }
            accepted->append(compact(batch));
            response.set_content(R"({"code":0,"msg":"success"})", "application/json");
        }));
}

}  // namespace standin
