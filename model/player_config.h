#pragma once
// One edition's entry of the remote player configuration.

#include <string>

struct PlayerConfig {
    // Package version code, e.g. "0900020302"; names the package file and is reported as the player version.
    std::string ver;
    // The version shown to the user, e.g. "9.2.3.2".
    std::string vershow;
    std::string url;
    // Tried when `url` fails.
    std::string url_spare;
};
