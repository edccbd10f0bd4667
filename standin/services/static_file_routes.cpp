#include "standin/services/static_file_routes.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>

namespace standin {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkBytes = 64 * 1024;

// The file a URL path names inside `root`, or nothing when it leaves the folder or is no regular file.
std::optional<fs::path> fileFor(const fs::path& root, const std::string& urlPath) {
    std::error_code error;
    fs::path base = fs::weakly_canonical(root, error);
    if (error)
        return std::nullopt;
    fs::path target = fs::weakly_canonical(base / fs::path(urlPath).relative_path(), error);
    if (error)
        return std::nullopt;
    auto [baseEnd, targetAt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    if (baseEnd != base.end() || !fs::is_regular_file(target, error))
        return std::nullopt;
    return target;
}

const char* contentTypeOf(const fs::path& file) {
    std::string extension = file.extension().string();
    if (extension == ".json")
        return "application/json";
    if (extension == ".png")
        return "image/png";
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".txt")
        return "text/plain";
    return "application/octet-stream";
}

}  // namespace

void addStaticFileRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(
        "/.*", context.guarded([&context](const httplib::Request& request, httplib::Response& response) {
            auto file = fileFor(context.filesFolder(), request.path);
            std::error_code error;
            std::uintmax_t size = file ? fs::file_size(*file, error) : 0;
            auto stream = file ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
            if (!file || error || !*stream) {
                response.status = 404;
                response.set_content("not found", "text/plain");
                return;
            }
            response.set_content_provider(
                size, contentTypeOf(*file),
                [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    char buffer[kChunkBytes];
                    stream->seekg(static_cast<std::streamoff>(offset));
                    stream->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
                    std::streamsize got = stream->gcount();
                    return got > 0 && sink.write(buffer, static_cast<std::size_t>(got));
                });
        }));
}

}  // namespace standin
