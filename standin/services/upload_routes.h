#pragma once
// File uploads (the log archives go to an upload URL of this form).
//   PUT /upload/<name>   stores the body as the data folder's "uploads/<name>" -> 200
// Names are letters, digits, ".", "_" and "-" only, and not "." or "..".

#include "standin/services/service_context.h"

namespace standin {

void addUploadRoutes(httplib::Server& server, ServiceContext& context);

}  // namespace standin
