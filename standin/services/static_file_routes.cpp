#include "standin/services/static_file_routes.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

namespace standin {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkBytes = 64 * 1024;
// A stalled transfer gives its thread back after this long even when the service keeps running.
constexpr std::chrono::minutes kLongestStall{10};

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

// Replaces the file by a new version of the same size (every byte inverted), under a new inode and time.
void replaceByNewVersion(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& byte : bytes)
        byte = static_cast<char>(~byte);
    fs::path next = file;
    next += ".next";
    std::ofstream(next, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::error_code error;
    fs::rename(next, file, error);
}

struct FileIdentity {
    std::uintmax_t size = 0;
    std::string etag;
    std::string lastModified;
};

std::optional<FileIdentity> identityOf(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx%09lx\"", static_cast<unsigned long long>(status.st_size),
                  static_cast<unsigned long long>(status.st_mtim.tv_sec),
                  static_cast<long>(status.st_mtim.tv_nsec));
    char date[64];
    std::tm utc{};
    gmtime_r(&status.st_mtim.tv_sec, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return FileIdentity{static_cast<std::uintmax_t>(status.st_size), etag, date};
}

// The one range "bytes=a-b" or "bytes=a-" asks for, clipped to the file; nothing when there is none or
// it cannot be met (first byte past the end), or when it is not of that form.
struct ByteRange {
    std::uintmax_t first = 0;
    std::uintmax_t last = 0;
};
enum class RangeAsk { kNone, kSatisfiable, kUnsatisfiable };

RangeAsk parseRange(const std::string& header, std::uintmax_t size, ByteRange& range) {
    unsigned long long first = 0, last = 0;
    int consumed = 0;
    if (std::sscanf(header.c_str(), "bytes=%llu-%n", &first, &consumed) != 1 || consumed == 0)
        return RangeAsk::kNone;
    const std::string rest = header.substr(static_cast<std::size_t>(consumed));
    if (rest.empty())
        last = size == 0 ? 0 : size - 1;
    else if (std::sscanf(rest.c_str(), "%llu", &last) != 1 || last < first)
        return RangeAsk::kNone;
    if (first >= size)
        return RangeAsk::kUnsatisfiable;
    range = {first, std::min<std::uintmax_t>(last, size - 1)};
    return RangeAsk::kSatisfiable;
}

// Sends `[from, to)` of the file from `stream`, acting out the drop, stall and rate faults; the offsets
// count body bytes of this answer.
class BodyPacer {
  public:
    // `done` learns, once, how many of the `total` body bytes went out and whether that was all.
    BodyPacer(const Fault& fault, FaultTable& faults, std::uintmax_t total,
              std::function<void(std::uintmax_t sent, bool complete)> done)
        : fault_(fault), faults_(faults), total_(total), done_(std::move(done)) {}

    bool send(std::ifstream& stream, std::uintmax_t fileOffset, std::size_t bodyOffset, std::size_t length,
              httplib::DataSink& sink) {
        if (fault_.dropAfter >= 0 && bodyOffset >= static_cast<std::uintmax_t>(fault_.dropAfter))
            return finish(false);
        if (fault_.stallAfter >= 0 && bodyOffset >= static_cast<std::uintmax_t>(fault_.stallAfter)) {
            faults_.waitForRelease(kLongestStall);
            return finish(false);
        }
        std::size_t wanted = std::min(length, kChunkBytes);
        // A trickle goes out in pieces of a tenth of its rate, so that the peer sees bytes every 100 ms.
        if (fault_.trickle > 0)
            wanted =
                std::min<std::size_t>(wanted, static_cast<std::size_t>(std::max(fault_.trickle / 10, 1ll)));
        for (long long limit : {fault_.dropAfter, fault_.stallAfter}) {
            if (limit >= 0)
                wanted = std::min<std::size_t>(wanted, static_cast<std::size_t>(limit) - bodyOffset);
        }
        pace(bodyOffset);
        char buffer[kChunkBytes];
        stream.seekg(static_cast<std::streamoff>(fileOffset));
        stream.read(buffer, static_cast<std::streamsize>(wanted));
        std::streamsize got = stream.gcount();
        if (got <= 0 || !sink.write(buffer, static_cast<std::size_t>(got)))
            return finish(false);
        sent_ += static_cast<std::uintmax_t>(got);
        return sent_ < total_ || finish(true);
    }

  private:
    // Tells `done_` the outcome the first time; returns `complete`.
    bool finish(bool complete) {
        if (done_)
            done_(sent_, complete);
        done_ = nullptr;
        return complete;
    }

    // Holds the connection to its rate: the bytes sent so far must not run ahead of the clock.
    void pace(std::size_t sent) {
        const long long rate = fault_.trickle > 0 ? fault_.trickle : fault_.rateLimit;
        if (rate <= 0)
            return;
        const auto due = started_ + std::chrono::microseconds(static_cast<long long>(
                                        static_cast<double>(sent) * 1e6 / static_cast<double>(rate)));
        std::this_thread::sleep_until(due);
    }

    Fault fault_;
    FaultTable& faults_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::uintmax_t total_;
    std::function<void(std::uintmax_t sent, bool complete)> done_;
    std::uintmax_t sent_ = 0;
};

}  // namespace

void addStaticFileRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(
        "/.*", context.guarded([&context](const httplib::Request& request, httplib::Response& response) {
            // This route answers Range itself (with If-Range and the faults that bend it), so the server must
            // not cut the body again.
            const_cast<httplib::Request&>(request).ranges.clear();
            auto file = fileFor(context.filesFolder(), request.path);
            if (file && context.faults.takeFileChange(request.path))
                replaceByNewVersion(*file);
            auto identity = file ? identityOf(*file) : std::nullopt;
            auto stream = file ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
            if (!identity || !*stream) {
                response.status = 404;
                response.set_content("not found", "text/plain");
                return;
            }
            Fault fault = context.faults.find(request.path);
            if (fault.rangedOnly && !request.has_header("Range"))
                fault = Fault{};
            const std::uintmax_t size = identity->size;
            response.set_header("ETag", identity->etag);
            response.set_header("Last-Modified", identity->lastModified);
            response.set_header("Accept-Ranges", "bytes");

            ByteRange range{0, size == 0 ? 0 : size - 1};
            RangeAsk ask = request.has_header("Range") && !fault.ignoreRange
                               ? parseRange(request.get_header_value("Range"), size, range)
                               : RangeAsk::kNone;
            if (request.has_header("If-Range")) {
                const std::string validator = request.get_header_value("If-Range");
                if (validator != identity->etag && validator != identity->lastModified)
                    ask = RangeAsk::kNone;
            }
            if (ask == RangeAsk::kUnsatisfiable) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                response.set_content("range not satisfiable", "text/plain");
                return;
            }
            if (ask == RangeAsk::kNone)
                range = {0, size == 0 ? 0 : size - 1};
            const std::uintmax_t length = size == 0 ? 0 : range.last - range.first + 1;
            response.status = ask == RangeAsk::kSatisfiable ? 206 : 200;
            if (ask == RangeAsk::kSatisfiable) {
                const std::uintmax_t shown = fault.wrongRange ? range.first + 1 : range.first;
                response.set_header("Content-Range", "bytes " + std::to_string(shown) + "-" +
                                                         std::to_string(shown + length - 1) + "/" +
                                                         std::to_string(size));
            }

            const std::uintmax_t first = range.first;
            // What the body delivered, once it went out whole or broke off.
            auto delivered = [&context, path = request.path, status = response.status, first](
                                 std::uintmax_t sent, bool complete) {
                context.record.delivered(path, status, first, sent, complete);
            };
            auto pacer = std::make_shared<BodyPacer>(fault, context.faults, length, delivered);
            if (fault.endless && length > 0) {
                response.set_chunked_content_provider(
                    contentTypeOf(*file),
                    [stream, pacer, first, length](std::size_t offset, httplib::DataSink& sink) {
                        const std::size_t at = offset % length;
                        return pacer->send(*stream, first + at, offset, length - at, sink);
                    });
                return;
            }
            if (fault.noLength) {
                response.set_chunked_content_provider(
                    contentTypeOf(*file),
                    [stream, pacer, first, length](std::size_t offset, httplib::DataSink& sink) {
                        if (offset == length) {
                            sink.done();
                            return true;
                        }
                        return pacer->send(*stream, first + offset, offset, length - offset, sink);
                    });
                return;
            }
            response.set_content_provider(
                static_cast<std::size_t>(length), contentTypeOf(*file),
                [stream, pacer, first](std::size_t offset, std::size_t wanted, httplib::DataSink& sink) {
                    return pacer->send(*stream, first + offset, offset, wanted, sink);
                });
        }));
}

}  // namespace standin
