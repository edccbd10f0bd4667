#include "standin/services/upload_routes.h"

#include <fstream>

namespace standin {

void addUploadRoutes(httplib::Server& server, ServiceContext& context) {
    server.Put(R"(/upload/([A-Za-z0-9._-]+))",
               context.guarded([&context](const httplib::Request& request, httplib::Response& response) {
                   const std::string name = request.matches[1];
                   if (name == "." || name == "..") {
                       response.status = 400;
                       return;
                   }
                   std::filesystem::path folder = context.dataFolder / "uploads";
                   std::error_code error;
                   std::filesystem::create_directories(folder, error);
                   std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
                   out.write(request.body.data(), static_cast<std::streamsize>(request.body.size()));
                   out.close();
                   response.status = out ? 200 : 500;
                   response.set_content(out ? "stored" : "not stored", "text/plain");
               }));
}

}  // namespace standin
