/*
 * Registers two PUT routes that both end in store(), which writes the request body into the data
 * folder's "uploads" subfolder. The first route takes the file name from the URL path. The second
 * takes it from a one-time ticket redeemed from an UploadTickets object. That same tickets object
 * is handed to addUploadUrlRoute, so the tickets its POST route issues are exactly the ones this
 * PUT route accepts. Each ticket is erased on its first redemption. Both handlers are wrapped by
 * context.guarded.
 */
#include "standin/services/upload_routes.h"

#include <fstream>
#include <memory>

#include "standin/services/upload_tickets.h"
#include "standin/services/upload_url_route.h"

namespace standin {
namespace {

// The trunc flag replaces any earlier file of the same name. The 200/500 choice reads the stream
// state after close(), so a failed open, write or flush all end as 500 "not stored". A failure to
// create the folder is ignored here and shows up only as the open failing.
void store(ServiceContext& context, const std::string& name, const std::string& body,
           httplib::Response& response) {
    std::filesystem::path folder = context.dataFolder / "uploads";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.close();
    response.status = out ? 200 : 500;
    response.set_content(out ? "stored" : "not stored", "text/plain");
}

}  // namespace

void addUploadRoutes(httplib::Server& server, ServiceContext& context) {
    server.Put(R"(/upload/([A-Za-z0-9._-]+))",
               context.guarded([&context](const httplib::Request& request, httplib::Response& response) {
                   // The route pattern admits only letters, digits, ".", "_" and "-", so no slash
                   // can reach this point. However, "." and ".." still match the pattern and would
                   // name the uploads folder itself or its parent, hence the 400.
                   const std::string name = request.matches[1];
                   if (name == "." || name == "..") {
                       response.status = 400;
                       return;
                   }
                   store(context, name, request.body, response);
               }));

    // The object is shared because both this handler and the upload-URL route keep the tickets
    // after this function returns.
    auto tickets = std::make_shared<UploadTickets>();
    server.Put("/oss/upload", context.guarded([&context, tickets](const httplib::Request& request,
                                                                  httplib::Response& response) {
        // redeem() erases the ticket before the body is stored, so a second PUT with the same URL
        // gets 403 even if the first store answered 500.
        const auto objectName = tickets->redeem(request.get_param_value("ticket"));
        if (!objectName) {
            response.status = 403;
            response.set_content("unknown or used upload URL", "text/plain");
            return;
        }
        store(context, *objectName, request.body, response);
    }));
    addUploadUrlRoute(server, context, tickets);
}

}  // namespace standin
