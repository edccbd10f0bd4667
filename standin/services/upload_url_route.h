#pragma once
// The log-upload URL service.
//   POST /mnq/oss/mnq/error-log-temporary-upload-url   {"documentType": "zip", "contentType":
//        "application/zip", "mac": ..., "type": 1}
//   -> {"code":200,"msg":"","data":{"url":"http://<host>/oss/upload?ticket=<token>","objectName":<name>}}
// The URL admits one upload (see upload_routes.h). A body without the string members "documentType" and
// "contentType" or the integer "type" is answered 400. Every request is kept as one line of
// "upload_url_requests.jsonl": {"body": "<as received>", "objectName": <issued name, or "">}.
//
// Besides the faults every route has, answers that look healthy but are not are switched on with a
// fault on one of these keys (its "status" switches it on; "times" counts as usual):
//   "/mnq/oss/mnq/error-log-temporary-upload-url#empty"           that HTTP status, empty body
//   "/mnq/oss/mnq/error-log-temporary-upload-url#code"            HTTP 200, that status as "code"
//   "/mnq/oss/mnq/error-log-temporary-upload-url#no-object-name"  that HTTP status, "data" without
//                                                                 "objectName"

#include <memory>

#include "standin/services/service_context.h"
#include "standin/services/upload_tickets.h"

namespace standin {

inline constexpr const char* kUploadUrlPath = "/mnq/oss/mnq/error-log-temporary-upload-url";

void addUploadUrlRoute(httplib::Server& server, ServiceContext& context,
                       std::shared_ptr<UploadTickets> tickets);

}  // namespace standin
