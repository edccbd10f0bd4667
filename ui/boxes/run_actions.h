#pragma once
// What a box does beyond itself: ending the run through the hook the program installs at start, and
// opening a web page in the user's browser.

#include <functional>
#include <string>

namespace msg {

// Installed once at start (window thread): ends the message loop with the exit code.
void setQuitHook(std::function<void(int exitCode)> hook);
// Ends the run with `exitCode` through the installed hook; logged and ignored without one.
void endRun(int exitCode = 0);

// Opens an http or https address in the browser; any other text (a local path, another scheme) is
// refused and logged, since the address may come from the web services.
bool openWebPage(const std::string& url);

}  // namespace msg
