// mirelo-standin-services --port <n|0> --data <folder> [--host <address>]
// Serves the stand-in web services on loopback and prints "port <n>" as its first line once it listens.
// Settings (telemetry salt and multiplier) come from MIRELO_SETTINGS like the client's. Ends on SIGTERM
// or SIGINT.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "config/settings.h"
#include "standin/services/services_server.h"

namespace {

struct Options {
    std::string host = "127.0.0.1";
    int port = -1;
    std::string dataFolder;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--port") {
            options.port = std::atoi(argv[i + 1]);
        } else if (name == "--data") {
            options.dataFolder = argv[i + 1];
        } else if (name == "--host") {
            options.host = argv[i + 1];
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && options.port >= 0 && !options.dataFolder.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s --port <n|0> --data <folder> [--host <address>]\n", argv[0]);
        return 2;
    }
    config::loadSettings();

    // Signals are taken by one thread so that the server stops cleanly, hung requests included.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    standin::ServicesServer server(options.dataFolder);
    int port = server.bind(options.host, options.port);
    if (port < 0) {
        std::fprintf(stderr, "cannot listen on %s:%d: %s\n", options.host.c_str(), options.port,
                     std::strerror(errno));
        return 1;
    }
    std::printf("port %d\n", port);
    std::fflush(stdout);

    std::thread signalWaiter([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    bool served = server.run();
    if (!served) {
        std::fprintf(stderr, "serving failed\n");
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
    }
    signalWaiter.join();
    return served ? 0 : 1;
}
