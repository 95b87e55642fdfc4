// The set-up shared by tests that run the app's requests against the local
// server: one keychain file, app container and main bundle (with the local
// server's certificate as "QV.cer") for the program, and the local server
// behind the configured hosts. Include it only from tests that link
// KVLocalServer and QVNetworking.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "LocalServer/KVLocalServer.h"
#include "certs/KVTestCertificates.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "QVNetworking/QVNetConfig.h"
#include "support/TestSupport.h"

namespace kvtest {

class AppServerEnvironment {
public:
    KVLocalServer& server() { return *server_; }
    const std::filesystem::path& root() const { return root_->path(); }
    std::filesystem::path keychainFile() const { return root_->path() / "keychain.json"; }

    // What a stand-in writes to the log handed to it (its options' `log`), as
    // a person reading the server's log would see it.
    std::function<void(const std::string&)> logWriter() {
        return [this](const std::string& line) {
            std::lock_guard lk(logMutex_);
            log_.push_back(line);
        };
    }
    std::vector<std::string> logLines() const {
        std::lock_guard lk(logMutex_);
        return log_;
    }
    void clearLog() {
        std::lock_guard lk(logMutex_);
        log_.clear();
    }

    // A resource bundle the build copies into the app bundle ("QVOrder.bundle"),
    // copied into this environment's bundle, where the screens find it by name.
    void copyBuiltBundle(const std::string& name) {
#ifdef KV_TEST_BUILD_DIR
        std::filesystem::copy(std::filesystem::path(KV_TEST_BUILD_DIR) / "bin/korvane-mall.bundle" / name,
                              root() / "korvane-mall.bundle" / name, std::filesystem::copy_options::recursive);
#else
        throw std::runtime_error("no build folder to copy " + name + " from");
#endif
    }

    // A new, empty app container (the keychain stays): what a reinstall leaves.
    void wipeContainer() {
        KVAppContainer::setRoot((root_->path() / ("container-" + std::to_string(++containers_))).string());
    }

protected:
    explicit AppServerEnvironment(const std::string& folderPrefix) {
        root_ = std::make_unique<TempDir>(folderPrefix);
        ::setenv("KV_KEYCHAIN", keychainFile().c_str(), 1);
        wipeContainer();
        const auto bundle = root_->path() / "korvane-mall.bundle";
        writeFile(bundle / "Info.json",
                  R"({"CFBundleShortVersionString": "3.2.1", "CFBundleIdentifier": "com.korvane.mall.tests"})");
        writeFile(bundle / "QV.cer", readFile(KVTestServerCertificateDER));
        NSBundle::setMainBundlePath(bundle.string());
        server_ = std::make_unique<KVLocalServer>();
        if (!server_->start()) throw std::runtime_error("local server did not start");
        QVNetConfig::setHosts({server_->baseURL(KVServerHost::API), server_->baseURL(KVServerHost::H5),
                               server_->baseURL(KVServerHost::CDN), server_->baseURL(KVServerHost::Tracking),
                               server_->timeHost()});
    }

private:
    std::unique_ptr<TempDir> root_;
    std::unique_ptr<KVLocalServer> server_;
    int containers_ = 0;
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace kvtest
