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
    server.Get("/.*", context.guarded([&context](const httplib::Request& request,
                                                 httplib::Response& response) {
        auto file = fileFor(context.filesFolder(), request.path);
        std::error_code error;
        std::uintmax_t size = file ? fs::file_size(*file, error) : 0;
        auto stream = file ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
        if (!file || error || !*stream) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        const Fault fault = context.faults.find(request.path);
        const std::uintmax_t sendable =
            fault.dropAfter >= 0 ? std::min<std::uintmax_t>(size, fault.dropAfter) : size;
        // Reads from `offset` up to `end` of the file; false ends the connection.
        auto readChunk = [stream, sendable](std::size_t offset, std::size_t end, httplib::DataSink& sink) {
            if (offset >= sendable)
                return false;
            char buffer[kChunkBytes];
            std::size_t wanted =
                std::min({end - offset, sizeof buffer, static_cast<std::size_t>(sendable - offset)});
            stream->seekg(static_cast<std::streamoff>(offset));
            stream->read(buffer, static_cast<std::streamsize>(wanted));
            std::streamsize got = stream->gcount();
            return got > 0 && sink.write(buffer, static_cast<std::size_t>(got));
        };
        if (fault.noLength) {
            response.set_chunked_content_provider(
                contentTypeOf(*file), [readChunk, size](std::size_t offset, httplib::DataSink& sink) {
                    if (offset == size) {
                        sink.done();
                        return true;
                    }
                    return readChunk(offset, size, sink);
                });
            return;
        }
        response.set_content_provider(
            size, contentTypeOf(*file),
            [readChunk](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return readChunk(offset, offset + length, sink);
            });
    }));
}

}  // namespace standin
