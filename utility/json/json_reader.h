#pragma once
// Reading the documents the web services return. A document is refused when it is larger than
// kMaxJsonDocument, is no well-formed UTF-8 JSON or nests without end (parsed without recursion). Every
// string read from a document is valid UTF-8: an escaped surrogate without its other half reads as
// U+FFFD.

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utility::json {

inline constexpr std::size_t kMaxJsonDocument = 1024 * 1024;

// True when `text` parses into `document`, whatever the root.
bool parseJson(std::string_view text, rapidjson::Document& document);

// Members of `object` of the named type are copied to `target`; absent members and other types leave it
// unchanged and return false.
bool readString(const rapidjson::Value& object, const char* name, std::string& target);
bool readInteger(const rapidjson::Value& object, const char* name, int64_t& target);

// The value of the leading decimal digits (after blanks and a sign), 0 when there are none.
int64_t leadingInteger(const std::string& text);

}  // namespace utility::json
