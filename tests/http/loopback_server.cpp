#include "tests/http/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace mirelo::test {
namespace {

// Reads up to the blank line that ends a request head; empty when the peer sends something else.
std::string readHead(int fd, SSL* tls) {
    std::string head;
    char buffer[4096];
    // Stops at the blank line or after 64 KiB, whichever comes first.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const ssize_t count =
            tls ? SSL_read(tls, buffer, sizeof buffer) : ::recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0)
            return {};
        head.append(buffer, static_cast<size_t>(count));
        // A request starts with an upper-case method, so a TLS handshake or garbage yields an
        // empty head.
        if (head.front() < 'A' || head.front() > 'Z')
            return {};
    }
    return head;
}

// Text between the first two spaces, e.g. "/case?a=1" from "GET /case?a=1 HTTP/1.1"; empty when
// there are fewer than two spaces.
std::string targetOf(const std::string& head) {
    const size_t begin = head.find(' ');
    const size_t end = head.find(' ', begin + 1);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return head.substr(begin + 1, end - begin - 1);
}

}  // namespace

// Loops over partial writes; MSG_NOSIGNAL turns a closed peer into a failed send instead of
// SIGPIPE.
bool LoopbackServer::Connection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = tls_ ? SSL_write(tls_, bytes.data(), static_cast<int>(bytes.size()))
                                   : ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

void LoopbackServer::Connection::hold() {
    std::unique_lock lock(server_.mutex_);
    // Returns only once the destructor sets stopping_; the socket itself stays open until then.
    server_.stopped_.wait(lock, [this] { return server_.stopping_; });
}

LoopbackServer::LoopbackServer(const std::string& certificateFile, const std::string& keyFile) {
    if (!certificateFile.empty()) {
        tlsContext_ = SSL_CTX_new(TLS_server_method());
        // A certificate or key that cannot be loaded aborts the test run.
        if (SSL_CTX_use_certificate_chain_file(tlsContext_, certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tlsContext_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            std::abort();
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 16);
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// Shutting the open sockets first makes blocked reads in the workers return, and shutting the
// listener ends accept4; the acceptor is joined before the workers, so no worker is added while
// they are joined.
LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    acceptor_.join();
    ::close(listenFd_);
    for (std::thread& worker : workers_)
        worker.join();
    SSL_CTX_free(tlsContext_);
}

void LoopbackServer::route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

std::string LoopbackServer::url(const std::string& target) const {
    return (tlsContext_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + target;
}

std::vector<std::string> LoopbackServer::requestHeads() const {
    std::lock_guard lock(mutex_);
    return heads_;
}

std::string LoopbackServer::response(int status, const std::string& body, const std::string& extraHeaders) {
    // The reason phrase is always "Status"; each extra header must end with its own CRLF.
    return "HTTP/1.1 " + std::to_string(status) +
           " Status\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extraHeaders + "\r\n" + body;
}

void LoopbackServer::acceptLoop() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // accept4 fails once the destructor shuts the listener, which ends the loop.
        if (fd < 0)
            return;
        std::lock_guard lock(mutex_);
        // A connection that arrives during shutdown is closed unserved.
        if (stopping_) {
            ::close(fd);
            return;
        }
        openFds_.insert(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackServer::serve(int fd) {
    SSL* tls = tlsContext_ ? SSL_new(tlsContext_) : nullptr;
    if (tls && (SSL_set_fd(tls, fd) != 1 || SSL_accept(tls) != 1)) {
        SSL_free(tls);
        std::lock_guard lock(mutex_);
        openFds_.erase(fd);
        ::close(fd);
        return;
    }
    const std::string head = readHead(fd, tls);
    const std::string target = targetOf(head);
    Handler handler;
    // An empty target is neither recorded nor answered; the socket is just closed.
    if (!target.empty()) {
        std::lock_guard lock(mutex_);
        heads_.push_back(head);
        const auto found = routes_.find(target.substr(0, target.find('?')));
        if (found != routes_.end())
            handler = found->second;
    }
    Connection connection(*this, fd, tls);
    if (handler)
        handler(connection, target);
    else if (!target.empty())
        connection.send(response(404, "no route"));
    if (tls) {
        SSL_shutdown(tls);
        SSL_free(tls);
    }
    // The fd leaves openFds_ before it is closed, so the destructor never shuts a number the
    // kernel has already reused.
    std::lock_guard lock(mutex_);
    openFds_.erase(fd);
    ::close(fd);
}

}  // namespace mirelo::test
