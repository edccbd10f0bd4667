#pragma once
// The pieces of the freedesktop desktop-entry format that launchers need: reading a key of the
// "[Desktop Entry]" group with its value escapes undone, splitting an Exec value into arguments, and the
// reverse quoting for writing one.

#include <string>
#include <string_view>
#include <vector>

namespace utility::desktop_entry {

// The value of `key` (exact, no locale variant) in the "[Desktop Entry]" group, with \s \n \t \r \\ undone.
bool readKey(std::string_view fileText, std::string_view key, std::string& value);

// Splits an Exec value (escapes already undone) into arguments: blanks separate them; inside "..." a
// backslash escapes ", `, $ and \; "%%" is a literal "%". False for an unclosed quote.
bool splitExec(std::string_view exec, std::vector<std::string>& arguments);

// One Exec argument: in double quotes, with ", `, $, \ escaped and "%" doubled.
std::string quoteExecArgument(std::string_view argument);

// A value as a key-value line holds it: \ -> \\, line breaks and tabs escaped, a leading blank as \s.
std::string escapeValue(std::string_view value);

}  // namespace utility::desktop_entry
