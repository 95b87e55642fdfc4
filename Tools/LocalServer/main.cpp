// kv-local-server: runs the local server stand-in until interrupted.
//
//   kv-local-server [--port BASE] [--cert PEM --key PEM] [--urls FILE]
//                   [--vcode-sign CONSTANT] [--verify-secret SECRET]
//                   [--captcha-id ID] [--captcha-required]
//
// Prints each host's HTTPS and HTTP base URL and the SNTP time server's
// address (UDP, 127.0.0.1, the base port); with --urls also writes them to
// FILE as JSON ({"api": {"https": ..., "http": ...}, ..., "time": {"sntp":
// "127.0.0.1:PORT"}}) for scripts and the app's KV_SERVER_URLS.
//
// The shop endpoints (KVBrandShopServer.h) answer from Resources/qvshops.json
// (or KV_SHOPS_FILE). The offline-resource manifest (KVBrandResourceServer.h, nothing published)
// and the account endpoints (KVBrandAccountServer.h) are installed: each SMS code
// handed out is printed as the line "SMS code for <phone>: <code>". The
// H5 pages of the web page screen and the web tabs (KVBrandWebServer.h) too.
// --vcode-sign and --verify-secret replace the shared signature constant and
// verification-service secret (defaults: the app's built-in values, or the
// KV_VCODE_SIGN_CONSTANT / KV_VERIFY_KIT_SECRET settings); --captcha-id makes
// captcha proofs name that id; --captcha-required answers logins with 4025
// until they carry a captcha result. The address book (KVBrandAddressServer.h)
// keeps one book per member token.
// The identity endpoints (KVBrandIdentityServer.h) check the kit's proofs with the same secret.
// The tracking host (KVBrandTrackServer.h) keeps the statistics batches it takes.
// The CDN serves the build's pictures under /img/ (KVBrandImageServer.h; KV_PICTURES_DIR
// names another folder).
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "LocalServer/KVBrandAccountServer.h"
#include "LocalServer/KVBrandOrderServer.h"
#include "LocalServer/KVBrandPayServer.h"
#include "LocalServer/KVBrandTradeServer.h"
#include "LocalServer/KVServerClock.h"
#include "LocalServer/KVBrandResourceServer.h"
#include "LocalServer/KVBrandAddressServer.h"
#include "LocalServer/KVBrandCartServer.h"
#include "LocalServer/KVBrandFeedbackServer.h"
#include "LocalServer/KVBrandHomeServer.h"
#include "LocalServer/KVBrandMallServer.h"
#include "LocalServer/KVBrandMineServer.h"
#include "LocalServer/KVBrandSearchServer.h"
#include "LocalServer/KVBrandBridgePages.h"
#include "LocalServer/KVBrandPagesServer.h"
#include "LocalServer/KVBrandShopServer.h"
#include "LocalServer/KVBrandIdentityServer.h"
#include "LocalServer/KVBrandImageServer.h"
#include "LocalServer/KVBrandVideoServer.h"
#include "LocalServer/KVBrandReservationServer.h"
#include "LocalServer/KVBrandServicesServer.h"
#include "LocalServer/KVBrandSettingsServer.h"
#include "LocalServer/KVBrandWebServer.h"
#include "LocalServer/KVBrandTrackServer.h"
#include "LocalServer/KVLocalServer.h"
#include "LocalServer/KVRequestCacheServer.h"

namespace {

[[noreturn]] void usage() {
    std::cerr << "usage: kv-local-server [--port BASE] [--cert PEM --key PEM] [--urls FILE]\n"
                 "                       [--vcode-sign CONSTANT] [--verify-secret SECRET]\n"
                 "                       [--captcha-id ID] [--captcha-required]\n";
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* v = std::getenv("KV_LOCAL_SERVER_CLOCK"); v && *v && !kvserver::fixedClockMs()) {
        std::cerr << "kv-local-server: KV_LOCAL_SERVER_CLOCK=" << v << ": must be whole milliseconds since 1970\n";
        return 2;
    }
    KVLocalServer::Options options;
    std::string urlsFile;
    KVBrandAccountOptions account;
    if (const char* v = std::getenv("KV_VCODE_SIGN_CONSTANT"); v && *v) account.codeSignConstant = v;
    if (const char* v = std::getenv("KV_VERIFY_KIT_SECRET"); v && *v) account.verifyKitSecret = v;
    bool captchaRequired = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (arg == "--port") {
            // Host i listens on BASE + 2i and BASE + 2i + 1; 0 picks free ports.
            const std::string text = value();
            const int highest = 65535 - 2 * static_cast<int>(kKVServerHosts.size()) + 1;
            char* end = nullptr;
            const long port = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || port < 0 || port > highest) {
                std::cerr << "kv-local-server: --port " << text << ": not a base port; use 0 (free ports) or 1-"
                          << highest << "\n";
                std::exit(2);
            }
            options.basePort = static_cast<int>(port);
        } else if (arg == "--cert") {
            options.certificatePath = value();
        } else if (arg == "--key") {
            options.privateKeyPath = value();
        } else if (arg == "--urls") {
            urlsFile = value();
        } else if (arg == "--vcode-sign") {
            account.codeSignConstant = value();
        } else if (arg == "--verify-secret") {
            account.verifyKitSecret = value();
        } else if (arg == "--captcha-id") {
            account.captchaId = value();
        } else if (arg == "--captcha-required") {
            captchaRequired = true;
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
    // Listening first: the servers' answers name pictures and pages by the
    // hosts' addresses, which exist once the listeners are bound. Nothing
    // connects before "ready" is printed below.
    if (!server.start()) {
        std::cerr << "kv-local-server: could not start (ports taken or certificate unreadable)\n";
        return 1;
    }
    account.log = [](const std::string& line) { std::cout << line << std::endl; };
    KVBrandAccount::install(server, account);
    KVBrandResource::install(server);
    KVBrandShop::install(server);
    KVBrandReservation::install(server, {account.verifyKitSecret, account.captchaId});
    KVBrandWeb::install(server);
    KVBrandAccount::setCaptchaRequired(server, captchaRequired);
    KVBrandPay::install(server);
    KVBrandTrade::install(server);
    KVBrandOrder::install(server);
    KVBrandAddress::install(server);
    KVBrandCart::install(server);
    KVBrandHome::install(server);
    KVBrandMall::install(server);
    KVBrandMine::install(server);
    KVBrandSearch::install(server);
    KVBrandPages::install(server);
    KVBrandIdentityOptions identity;
    identity.verifyKitSecret = account.verifyKitSecret;
    identity.log = [](const std::string& line) { std::cout << line << std::endl; };
    KVBrandIdentity::install(server, identity);
    KVBrandBridgePages::install(server);
    KVBrandServices::install(server);
    KVBrandTrack::install(server);
    KVBrandImages::install(server);
    KVBrandVideos::install(server);
    KVBrandFeedback::install(server);
    KVBrandSettings::install(server);
    KVRequestCache::install(server);
    const nlohmann::json urls = server.urls();
    for (KVServerHost host : kKVServerHosts) {
        std::cout << "kv-local-server: " << KVServerHostName(host) << " " << server.baseURL(host, true) << " "
                  << server.baseURL(host, false) << "\n";
    }
    std::cout << "kv-local-server: time sntp://" << server.timeHost() << "\n";
    if (!urlsFile.empty()) std::ofstream(urlsFile) << urls.dump(2) << "\n";
    std::cout << "kv-local-server: ready" << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    std::cout << "kv-local-server: stopping" << std::endl;
    server.stop();
    return 0;
}
