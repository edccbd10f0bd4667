#pragma once
// A scripted HTTP server on 127.0.0.1 for the client tests: the request's path picks a handler that
// writes raw bytes, so any fault (silence, a drip, a dropped connection, a broken status line) is a few
// lines. One thread per connection; every connection is closed after its handler returns. Given a
// certificate and its key, every connection speaks TLS.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace mirelo::test {

class LoopbackServer {
  public:
    class Connection {
      public:
        Connection(LoopbackServer& server, int fd, SSL* tls) : server_(server), fd_(fd), tls_(tls) {}
        // False once the peer is gone.
        bool send(std::string_view bytes);
        // Keeps the connection open and silent until the server stops.
        void hold();

      private:
        LoopbackServer& server_;
        int fd_;
        SSL* tls_;
    };
    using Handler = std::function<void(Connection&, const std::string& target)>;

    // PEM files; empty for plain HTTP.
    explicit LoopbackServer(const std::string& certificateFile = "", const std::string& keyFile = "");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // `path` is matched without the query; `target` passed to the handler keeps it.
    void route(const std::string& path, Handler handler);
    std::string url(const std::string& target) const;
    int port() const { return port_; }
    // The request heads received so far, in arrival order.
    std::vector<std::string> requestHeads() const;

    // A complete answer with Content-Length and "Connection: close".
    static std::string response(int status, const std::string& body, const std::string& extraHeaders = "");

  private:
    void acceptLoop();
    void serve(int fd);

    SSL_CTX* tlsContext_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, Handler> routes_;
    std::vector<std::string> heads_;
    std::set<int> openFds_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace mirelo::test
