#pragma once
// The fallback chain of the program's downloads: the platform stack first and libcurl after it, the main
// URL first and the spare after it. Each caller lists its attempts with the line it logs before each;
// the chain runs them in order until one succeeds.

#include <functional>
#include <string>
#include <vector>

namespace utility::transfer {

enum class Stack { kPlatform, kCurl };

// One attempt: `stack` fetches `url`; `line` (when not null) is logged before it.
struct ChainStep {
    Stack stack;
    std::string url;
    const char* line = nullptr;
};

// The caller's transfer over each stack; true when it succeeded.
struct ChainStacks {
    std::function<bool(const std::string& url)> platform;
    std::function<bool(const std::string& url)> curl;
};
// Asked before every attempt after the first: false ends the chain (shutdown, or a failure no other
// stack or mirror can mend).
using ChainGoOn = std::function<bool()>;

// Runs `steps` in order until one succeeds, logging their lines under `tag`; whether one did.
bool runFallbackChain(const char* tag, const std::vector<ChainStep>& steps, const ChainStacks& stacks,
                      const ChainGoOn& goOn = {});

}  // namespace utility::transfer
