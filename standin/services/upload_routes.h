#pragma once
// File uploads.
//   PUT /upload/<name>          stores the body as the data folder's "uploads/<name>" -> 200
//   PUT /oss/upload?ticket=<t>  the one-time URL handed out by the upload-URL service (upload_url_route.h):
//                               stores the body as "uploads/<object name of the ticket>" -> 200; a ticket
//                               that was never issued or is used up -> 403
// Names are letters, digits, ".", "_" and "-" only, and not "." or "..". Faults for the one-time URLs
// switch on for the path "/oss/upload".

#include "standin/services/service_context.h"

namespace standin {

// Also adds the upload-URL service, which shares the tickets.
void addUploadRoutes(httplib::Server& server, ServiceContext& context);

}  // namespace standin
