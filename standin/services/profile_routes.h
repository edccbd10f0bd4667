#pragma once
// The configuration and profile services, each answering from a file in the data folder:
//   GET  /mr/orvelleex               "orvelleex"
//   GET  /mnq/properties?openid=X    "properties/X.json"
//   POST /mnq/custom-game            "custom-game/<id>.json" for the body's "id"
//   POST /mnq/wx-mini-game/info      "wx-mini-game/<appId>.json" for the body's "appId"
// A missing file is answered 404; a key that is no plain file name ("a-z A-Z 0-9 . _ -", not "." or
// "..") 400. Faults switch on per path like every other route.

#include "standin/services/service_context.h"

namespace standin {

void addProfileRoutes(httplib::Server& server, ServiceContext& context);

}  // namespace standin
