/*
 * Tests that utility::json::parseJson yields only valid UTF-8, and that it refuses input that is
 * not JSON, not UTF-8, or longer than kMaxJsonDocument bytes. Every lone surrogate escape, in keys
 * and in values, must become one replacement sequence, while a proper surrogate pair becomes its
 * four-byte character.
 */
#include "utility/json/json_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "utility/text_convert.h"

namespace {

// Service strings end up in launchers and INI files: whatever the escapes, what comes out is UTF-8.
TEST(JsonReader, EveryStringReadIsValidUtf8) {
    const struct {
        const char* json;
        std::string value;
    } cases[] = {
        {R"({"s":"\udc00"})", "\xEF\xBF\xBD"},
        {R"({"s":"a\ud800b"})",
         "a\xEF\xBF\xBD"
         "b"},
        {R"({"s":"\ud800"})", "\xEF\xBF\xBD"},
        {R"({"s":"\ud800\u0041"})",
         "\xEF\xBF\xBD"
         "A"},
        {R"({"s":"\udc00\ud800"})", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"({"s":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},  // a real pair stays
        {R"({"s":"\\udc00"})", "\\udc00"},                // an escaped backslash, then text
        {R"({"s":"\"\udc00"})", "\"\xEF\xBF\xBD"},
        {R"({"\udc00":"\udc00"})", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        rapidjson::Document document;
        ASSERT_TRUE(utility::json::parseJson(c.json, document)) << c.json;
        // Each case holds one member: its key is checked for validity and its value for exact
        // bytes.
        const auto& member = *document.MemberBegin();
        const std::string name(member.name.GetString(), member.name.GetStringLength());
        const std::string value(member.value.GetString(), member.value.GetStringLength());
        EXPECT_TRUE(utility::isValidUtf8(name)) << c.json;
        EXPECT_EQ(value, c.value) << c.json;
    }
}

TEST(JsonReader, RefusesWhatIsNoJsonOrNoUtf8) {
    for (const char* json : {"{\"s\":\"\xC3\"}", "{\"s\":\"\\u12\"}", "{\"s\":\"\\ud800", "[", ""}) {
        rapidjson::Document document;
        EXPECT_FALSE(utility::json::parseJson(json, document)) << json;
    }
    rapidjson::Document document;
    EXPECT_FALSE(utility::json::parseJson(std::string(utility::json::kMaxJsonDocument + 1, ' '), document));
}

}  // namespace
