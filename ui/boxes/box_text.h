#pragma once
// Box texts: making text from outside safe to show inside the skin's markup, and how many lines a text
// needs in a box.

#include <string>
#include <string_view>

namespace msg {

// Longest outside text a box shows, in characters; longer text is cut and ends with "…".
inline constexpr size_t kMaxLiteralChars = 300;
// A box never grows by more lines than this, so that it stays on the screen with its buttons.
inline constexpr int kMaxExtraLines = 12;

// `text` (names, versions, paths from the services or the system) as markup that shows it as written:
// no tag of it is read as markup nor a leading "@" as a text key, control and direction-override characters
// are dropped (line breaks and tabs become blanks), invalid UTF-8 becomes U+FFFD, and the length is bounded.
std::string literalBoxText(std::string_view text);

// The lines a text of `textWidth` pixels needs beyond the first at `lineWidth` pixels a line: one per
// full line width it measures, at most kMaxExtraLines.
int extraLineCount(int textWidth, int lineWidth);

}  // namespace msg
