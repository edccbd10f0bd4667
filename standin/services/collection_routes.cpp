/*
 * Registers the telemetry upload route. The body must parse as a JSON array, and the signature
 * header must equal a hash of the configured salt, the timestamp header and the batch size times
 * the configured multiplier. Accepted batches are re-serialized compactly into one JSON-lines
 * file; rejected requests are written as received, with a reason, into another. The body check
 * runs first, so a request that fails both checks is recorded with reason "body".
 */
#include "standin/services/collection_routes.h"

#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <memory>
#include <optional>
#include <vector>

#include "config/settings.h"
#include "standin/services/json_lines_file.h"

namespace standin {
namespace {

// Accepts only a whole, non-empty decimal that fits a long long; trailing characters or overflow
// give nullopt.
std::optional<long long> parseTimestamp(const std::string& text) {
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// {"reason":..., "timestamp":..., "signature":..., "body":"<as received>"}
std::string rejectedLine(const char* reason, const httplib::Request& request) {
    // Headers absent from the request are recorded as empty strings.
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

// The decimal product of two decimal numbers, digit by digit, so that no width limit can wrap it.
std::string decimalProduct(const std::string& a, const std::string& b) {
    std::vector<int> digits(a.size() + b.size(), 0);
    for (size_t i = a.size(); i-- > 0;) {
        for (size_t j = b.size(); j-- > 0;) {
            int sum = digits[i + j + 1] + (a[i] - '0') * (b[j] - '0');
            digits[i + j + 1] = sum % 10;
            digits[i + j] += sum / 10;
        }
    }
    std::string text;
    for (int digit : digits)
        if (!text.empty() || digit != 0)
            text += static_cast<char>('0' + digit);
    return text.empty() ? "0" : text;
}

// Computed here on its own, not with the program's function, so that a fault there shows as a rejected
// batch: the last 8 characters of the lowercase hex MD5 of salt + timestamp + (count × multiplier).
std::string expectedSignature(const std::string& salt, long long timestamp, size_t count,
                              long long multiplier) {
    const std::string input =
        salt + std::to_string(timestamp) + decimalProduct(std::to_string(count), std::to_string(multiplier));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A negative multiplier, a failed digest or a digest that is not 16 bytes yields an empty
    // string, which the route treats as a mismatch.
    if (multiplier < 0 || EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr) != 1 ||
        length != 16)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    // The 16-byte digest gives 32 hex characters, and only the last 8 are compared.
    return hex.substr(hex.size() - 8);
}

// Rewrites the parsed batch without whitespace; newlines inside strings come out escaped, so each
// batch stays on one line.
std::string compact(const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

void addCollectionRoutes(httplib::Server& server, ServiceContext& context) {
    // The handler captures shared pointers to both writers, which keeps them alive for as long as
    // the route exists.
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
            // A missing or malformed timestamp leaves expected empty, so the request is rejected
            // as a bad signature.
            auto timestamp = parseTimestamp(request.get_header_value("timestamp"));
            std::string expected;
            if (timestamp) {
                expected = expectedSignature(settings.telemetrySalt, *timestamp, batch.Size(),
                                             settings.telemetryMultiplier);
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
