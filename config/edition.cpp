#include "config/edition.h"

#include <strings.h>

#include <array>
#include <string>

namespace {

constexpr std::array<std::string_view, 7> kTypeTokens = {"mirelo3", "mirelo4",     "mirelo64", "mirelo9",
                                                         "mirelo5", "mirelo5(64)", "mirelo14"};

}  // namespace

std::optional<EditionType> editionFromToken(std::string_view token) {
    const std::string text(token);
    for (size_t i = 0; i < kTypeTokens.size(); ++i) {
        if (text.size() == kTypeTokens[i].size() && strcasecmp(text.c_str(), kTypeTokens[i].data()) == 0) {
            return static_cast<EditionType>(i);
        }
    }
    return std::nullopt;
}
