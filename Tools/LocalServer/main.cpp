// kv-local-server: runs the local server stand-in until interrupted.
//
//   kv-local-server [--port BASE] [--cert PEM --key PEM] [--urls FILE]
//
// Prints each host's HTTPS and HTTP base URL; with --urls also writes them to
// FILE as JSON ({"api": {"https": ..., "http": ...}, ...}) for scripts.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "KVLocalServer.h"

namespace {

[[noreturn]] void usage() {
    std::cerr << "usage: kv-local-server [--port BASE] [--cert PEM --key PEM] [--urls FILE]\n";
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    KVLocalServer::Options options;
    std::string urlsFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (arg == "--port") {
            options.basePort = std::atoi(value().c_str());
        } else if (arg == "--cert") {
            options.certificatePath = value();
        } else if (arg == "--key") {
            options.privateKeyPath = value();
        } else if (arg == "--urls") {
            urlsFile = value();
        } else {
            usage();
        }
    }

    // Wait for SIGINT / SIGTERM with sigwait: block them before any thread
    // starts so that only this thread takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    KVLocalServer server(options);
    if (!server.start()) {
        std::cerr << "kv-local-server: could not start (ports taken or certificate unreadable)\n";
        return 1;
    }
    nlohmann::json urls = nlohmann::json::object();
    for (KVServerHost host : kKVServerHosts) {
        std::string name = KVServerHostName(host);
        urls[name] = {{"https", server.baseURL(host, true)}, {"http", server.baseURL(host, false)}};
        std::cout << "kv-local-server: " << name << " " << server.baseURL(host, true) << " "
                  << server.baseURL(host, false) << "\n";
    }
    if (!urlsFile.empty()) std::ofstream(urlsFile) << urls.dump(2) << "\n";
    std::cout << "kv-local-server: ready" << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    std::cout << "kv-local-server: stopping" << std::endl;
    server.stop();
    return 0;
}
