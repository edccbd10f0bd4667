#pragma once
// The records the player's programs leave beside themselves for tests to read.

#include <string>

namespace standin {

// Appends `text` to `name` in the running program's own folder.
void appendRecord(const std::string& name, const std::string& text);

}  // namespace standin
