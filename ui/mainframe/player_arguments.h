#pragma once
// The player's argument lines for a game of the application list. Values from the web services lose the
// characters that separate the line's fields, so that a name cannot add or change a field.

#include <string>

#include "model/app_info.h"
#include "utility/argument_value.h"

namespace mainframe {

// Through the player's app store.
std::string appStoreArgument(const AppInfo& app);
// By game id.
std::string gameIdArgument(const AppInfo& app);
// By package name.
std::string packageArgument(const AppInfo& app);

}  // namespace mainframe
