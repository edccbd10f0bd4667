#pragma once
// Parameter text to argument words, split the way a POSIX shell splits words but never run through one:
// blanks separate words; '...' keeps everything literally; "..." keeps everything except that a backslash
// escapes ", \, $, ` and a line break; outside quotes a backslash keeps the next character. Quoted and
// unquoted pieces next to each other make one word, "" makes an empty word, and an unclosed quote runs
// to the end. Nothing is expanded: $, ~, *, ;, | and the like are plain characters.

#include <string>
#include <string_view>
#include <vector>

namespace utility {

std::vector<std::string> splitCommandLine(std::string_view parameters);

// One word that splitCommandLine gives back unchanged, for callers that pass outside text as an argument.
std::string quoteArgument(std::string_view word);

}  // namespace utility
