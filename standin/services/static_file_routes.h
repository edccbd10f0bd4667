#pragma once
// Static files from the data folder's "files/": GET and HEAD of any path not taken by another route,
// with Content-Length, and Range answered 206. Paths that leave the folder are answered 404.
// Register it last: it matches every path.

#include "standin/services/service_context.h"

namespace standin {

void addStaticFileRoutes(httplib::Server& server, ServiceContext& context);

}  // namespace standin
