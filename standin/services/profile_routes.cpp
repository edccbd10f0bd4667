/*
 * Registers four routes that answer with a stored JSON file. Keys come from a query parameter or a
 * JSON body member. Each key is checked against a character whitelist before it becomes a file
 * name under the data folder. Every handler is wrapped by the context's guard, so the request is
 * recorded and faults act before the file is read.
 */
#include "standin/services/profile_routes.h"

#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace standin {
namespace {

namespace fs = std::filesystem;

// Only letters, digits, '.', '_' and '-' are allowed. Because '/' is excluded, "../x" is refused
// and a key cannot leave its folder.
bool isPlainFileName(const std::string& key) {
    if (key.empty() || key == "." || key == "..")
        return false;
    for (char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// A file that cannot be opened is answered 404. Any file found is sent as application/json, even
// without a .json extension.
void answerFromFile(const fs::path& file, httplib::Response& response) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    response.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "application/json");
}

// Refuses a bad key with 400 before touching the filesystem. A good key "abc" reads
// "<folder>/abc.json".
void answerForKey(const fs::path& folder, const std::string& key, httplib::Response& response) {
    if (!isPlainFileName(key)) {
        response.status = 400;
        response.set_content("bad key", "text/plain");
        return;
    }
    answerFromFile(folder / (key + ".json"), response);
}

// The body's member `name` as text: a string as it stands, an integer in decimal.
std::optional<std::string> bodyMember(const std::string& body, const char* name) {
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember(name))
        return std::nullopt;
    const rapidjson::Value& value = document[name];
    if (value.IsString())
        return std::string(value.GetString(), value.GetStringLength());
    // Integers become decimal text, so {"id":42} names "42.json". Other types, such as 4.5 or
    // true, give nothing.
    if (value.IsInt64())
        return std::to_string(value.GetInt64());
    return std::nullopt;
}

// `folder` and `member` are string literals, so capturing the pointers is enough. The handler
// holds `context` by reference, so the context must outlive the server.
httplib::Server::Handler keyedPost(ServiceContext& context, const char* folder, const char* member) {
    return context.guarded(
        [&context, folder, member](const httplib::Request& request, httplib::Response& response) {
            const auto key = bodyMember(request.body, member);
            // A missing member becomes "", which isPlainFileName rejects with 400.
            answerForKey(context.dataFolder / folder, key.value_or(""), response);
        });
}

}  // namespace

void addProfileRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/mr/orvelleex",
               context.guarded([&context](const httplib::Request&, httplib::Response& response) {
                   answerFromFile(context.dataFolder / "orvelleex", response);
               }));
    server.Get("/mnq/properties", context.guarded([&context](const httplib::Request& request,
                                                             httplib::Response& response) {
        // A missing "openid" parameter gives an empty key, answered 400.
        answerForKey(context.dataFolder / "properties", request.get_param_value("openid"), response);
    }));
    server.Post("/mnq/custom-game", keyedPost(context, "custom-game", "id"));
    server.Post("/mnq/wx-mini-game/info", keyedPost(context, "wx-mini-game", "appId"));
}

}  // namespace standin
