#pragma once
// Records every answered request as one JSON line in the data folder's "requests.jsonl":
// {"method":..., "path":..., "status":..., "bodyBytes":..., "headers":{...}}.

#include "standin/services/service_context.h"

namespace standin {

void recordRequests(httplib::Server& server, ServiceContext& context);

}  // namespace standin
