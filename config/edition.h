#pragma once
// The editions of the player and the type tokens that published file names carry.

#include <cstdint>
#include <optional>
#include <string_view>

enum EditionType : int32_t {
    kMirelo3 = 0,
    kMirelo4 = 1,
    kMirelo64 = 2,
    kMirelo9 = 3,
    kMirelo5 = 4,
    kMirelo5x64 = 5,
    kMirelo14 = 6,
};

inline constexpr EditionType kInitialEditionType = kMirelo14;

// The edition of a type token ("mirelo9", "mirelo5(64)", ...), compared without regard to case.
std::optional<EditionType> editionFromToken(std::string_view token);
