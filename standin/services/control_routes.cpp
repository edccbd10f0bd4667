/*
 * Registers the control routes that set or clear entries in the shared fault table.
 */
#include "standin/services/control_routes.h"

namespace standin {

void addControlRoutes(httplib::Server& server, ServiceContext& context) {
    // The handlers hold the context by reference, so the context must outlive the server.
    server.Post("/_standin/faults", [&context](const httplib::Request& request, httplib::Response& response) {
        if (context.faults.setFromJson(request.body)) {
            response.set_content("ok", "text/plain");
        } else {
            response.status = 400;
            response.set_content("malformed fault", "text/plain");
        }
    });
    server.Delete("/_standin/faults", [&context](const httplib::Request&, httplib::Response& response) {
        context.faults.clear();
        response.set_content("ok", "text/plain");
    });
}

}  // namespace standin
