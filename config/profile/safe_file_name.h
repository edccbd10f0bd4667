#pragma once
// File names made from what the web services or the published file name carry.

#include <string>
#include <string_view>

namespace config::profile {

// `text` made safe to use as (part of) one file name inside a folder: "/", "\", NUL and the other
// control characters become "_", and so does every "." of a run of two or more, so the name can
// neither leave its folder nor name it or its parent.
std::string neutralisedFileName(std::string_view text);

}  // namespace config::profile
