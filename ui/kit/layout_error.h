#pragma once
// Why a layout could not be built: where (file, line, column) and what the parser said.

#include <string>

namespace ui::kit {

struct LayoutError {
    std::string location;
    std::string message;
};

// "load resource errr. location:" + location + " msg:" + message.
std::string describeLayoutError(const LayoutError& error);

// The error box (caption "Duilib", error icon) when a display is there, else the same text on stderr;
// then the process ends with exit code 1.
[[noreturn]] void showLayoutErrorAndExit(const LayoutError& error);

}  // namespace ui::kit
