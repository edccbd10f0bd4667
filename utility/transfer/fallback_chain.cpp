/*
 * Runs a caller's list of download attempts in order, each over the platform or libcurl function
 * the caller supplies, until one succeeds or the go-on check refuses.
 */
#include "utility/transfer/fallback_chain.h"

#include "base/log/log.h"

namespace utility::transfer {

bool runFallbackChain(const char* tag, const std::vector<ChainStep>& steps, const ChainStacks& stacks,
                      const ChainGoOn& goOn) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0 && goOn && !goOn())
            return false;
        if (steps[i].line)
            LOGT(tag, "%s", steps[i].line);
        const auto& fetch = steps[i].stack == Stack::kPlatform ? stacks.platform : stacks.curl;
        if (fetch(steps[i].url))
            return true;
    }
    return false;
}

}  // namespace utility::transfer
