#include "utility/json/json_reader.h"

#include <cerrno>
#include <cstdlib>

namespace utility::json {

bool parseJson(std::string_view text, rapidjson::Document& document) {
    if (text.size() > kMaxJsonDocument)
        return false;
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    document.Parse<kFlags>(text.data(), text.size());
    return !document.HasParseError();
}

bool readString(const rapidjson::Value& object, const char* name, std::string& target) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString())
        return false;
    target.assign(member->value.GetString(), member->value.GetStringLength());
    return true;
}

bool readInteger(const rapidjson::Value& object, const char* name, int64_t& target) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsInt64())
        return false;
    target = member->value.GetInt64();
    return true;
}

int64_t leadingInteger(const std::string& text) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : value;
}

}  // namespace utility::json
