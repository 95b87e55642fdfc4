// The set-up of the offline-resource tests: one app bundle (with the
// resource bundle "QVWebResource.bundle" and its built-in copies), the local
// server with the resource endpoints behind the configured hosts, and a fresh
// container, defaults and manager for every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "LocalServer/KVBrandResourceServer.h"
#include "Logging/KVLog.h"
#include "QVWebResource/QVWebResourceDownloader.h"
#include "QVWebResource/QVWebResourceManager.h"
#include "support/AppServerEnvironment.h"
#include "support/RecordingLogger.h"
#include "ZipFixture.h"

namespace webresourcetest {

inline const std::string kBuiltInShops = R"({"shops":"built-in"})";

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }
    std::filesystem::path resourceBundle() const { return root() / "korvane-mall.bundle" / "QVWebResource.bundle"; }

private:
    Environment() : AppServerEnvironment("kv-webresource") {
        kvtest::writeFile(resourceBundle() / "qvshops.json", kBuiltInShops);
        kvtest::writeFile(resourceBundle() / "qvinfo.bmp", "BM built-in");
    }
};

class WebResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        env().server().reset();
        KVBrandResource::install(env().server());
        env().wipeContainer();
        NSUserDefaults::resetStandardUserDefaults();
        logger = std::make_shared<kvtest::RecordingLogger>();
        KVLog::add(logger);
        manager = std::make_shared<QVWebResourceManager>();
    }
    void TearDown() override {
        settle();
        KVLog::flushAll();
        KVLog::remove(logger);
    }

    static Environment& env() { return Environment::shared(); }
    KVLocalServer& server() { return env().server(); }

    // Runs the manifest check and waits until every download it started has
    // been installed or given up (each transfer is a run-loop activity until
    // its completion, which runs the install, has returned).
    void check() {
        manager->checkConfig();
        settle();
    }
    static void settle() {
        RunLoop::main().runUntilIdle(20);
        dispatch_sync(QVWebResourceDownloader::sharedDownloader()->downloadQueue(), [] {});
    }

    std::vector<std::string> logLines() {
        KVLog::flushAll();
        std::vector<std::string> lines;
        for (const auto& r : logger->records()) lines.push_back(r.message);
        return lines;
    }
    bool logged(const std::string& fragment) {
        for (const auto& line : logLines())
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }

    static std::string installedPath(const std::string& fileName) {
        return QVWebResourceManager::localWebResourcePath() + "/" + fileName;
    }
    static std::string shopsPackage(const std::string& content) {
        return ziptest::makeZip({{"qvshops.json", content}, {"readme.txt", "other entries are ignored"}});
    }
    // Files left in the temporary folder by downloads and unpacking.
    static std::vector<std::string> temporaryLeftovers() {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(NSTemporaryDirectory(), ec)) {
            const auto name = e.path().filename().string();
            if (name.rfind("WebResource", 0) == 0) left.push_back(name);
        }
        return left;
    }

    std::shared_ptr<kvtest::RecordingLogger> logger;
    std::shared_ptr<QVWebResourceManager> manager;
};

}  // namespace webresourcetest
