#pragma once
// Static files from the data folder's "files/": GET and HEAD of any path not taken by another route,
// with Content-Length, ETag and Last-Modified; one Range answered 206 (416 past the end) unless an
// If-Range names another version. Paths that leave the folder are answered 404.
// Register it last: it matches every path.

#include "standin/services/service_context.h"

namespace standin {

void addStaticFileRoutes(httplib::Server& server, ServiceContext& context);

}  // namespace standin
