#include "standin/services/services_server.h"

#include <chrono>
#include <thread>

#include "standin/services/collection_routes.h"
#include "standin/services/control_routes.h"
#include "standin/services/profile_routes.h"
#include "standin/services/static_file_routes.h"
#include "standin/services/upload_routes.h"

namespace standin {
namespace {

// Hung requests each hold a thread; leave room for the others.
constexpr std::size_t kHandlerThreads = 32;
constexpr std::size_t kLargestBody = 256u * 1024 * 1024;

}  // namespace

ServicesServer::ServicesServer(const std::filesystem::path& dataFolder) : context_(dataFolder) {
    std::error_code error;
    std::filesystem::create_directories(context_.filesFolder(), error);
    if (std::filesystem::exists(dataFolder / "faults.json"))
        context_.faults.loadFile(dataFolder / "faults.json");

    server_.new_task_queue = [] { return new httplib::ThreadPool(kHandlerThreads); };
    server_.set_payload_max_length(kLargestBody);
    addControlRoutes(server_, context_);
    addCollectionRoutes(server_, context_);
    addUploadRoutes(server_, context_);
    addProfileRoutes(server_, context_);
    addStaticFileRoutes(server_, context_);
}

int ServicesServer::bind(const std::string& host, int port) {
    host_ = host;
    port_ = port == 0 ? server_.bind_to_any_port(host) : (server_.bind_to_port(host, port) ? port : -1);
    return port_;
}

bool ServicesServer::run() {
    bool served = server_.listen_after_bind();
    finished_ = true;
    return served;
}

void ServicesServer::stop() {
    context_.faults.releaseHangs();
    // A stop that comes before the server listens does nothing, and closing the listening socket
    // does not always wake a thread blocked in accept(): repeat, and knock, until run() ends.
    while (!finished_) {
        server_.stop();
        httplib::Client knock(host_, port_);
        knock.set_connection_timeout(0, 100000);
        knock.Head("/");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace standin
