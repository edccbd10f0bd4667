#pragma once
// The telemetry collection service.
//   POST /collection/biz/upload   a JSON array of events with "timestamp" and "signature" headers.
// A batch whose signature matches (salt and multiplier from the settings) is kept as one line of
// "collection.jsonl" and answered 200; a bad signature is answered 403, a body that is no JSON array
// 400, and both are kept apart in "collection_rejected.jsonl".

#include "standin/services/service_context.h"

namespace standin {

void addCollectionRoutes(httplib::Server& server, ServiceContext& context);

}  // namespace standin
