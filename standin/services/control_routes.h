#pragma once
// The service's own control: tests switch faults on and off while it runs.
//   POST   /_standin/faults   one fault as JSON (see FaultTable::setFromJson) -> 200, or 400 when malformed
//   DELETE /_standin/faults   clears every fault -> 200

#include "standin/services/service_context.h"

namespace standin {

void addControlRoutes(httplib::Server& server, ServiceContext& context);

}  // namespace standin
