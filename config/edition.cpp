/*
 * Maps a type token to its EditionType by position. The tokens follow the enum order, so index i
 * is value i. An unknown token gives no value.
 */
#include "config/edition.h"

#include <array>

#include "utility/ascii_case.h"

namespace {

constexpr std::array<std::string_view, 7> kTypeTokens = {"mirelo3", "mirelo4",     "mirelo64", "mirelo9",
                                                         "mirelo5", "mirelo5(64)", "mirelo14"};

}  // namespace

std::optional<EditionType> editionFromToken(std::string_view token) {
    for (size_t i = 0; i < kTypeTokens.size(); ++i) {
        if (utility::asciiEqualsIgnoreCase(token, kTypeTokens[i])) {
            return static_cast<EditionType>(i);
        }
    }
    return std::nullopt;
}
