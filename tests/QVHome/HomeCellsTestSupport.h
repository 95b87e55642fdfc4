// The home test program's environment (the home tests' fixtures stand on it
// too) and row models made from card JSON as the feed brings it. The cell
// tests' fixture is in HomeCellsFixture.h.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "QVHome/Data/QVHomePageCardModel.h"
#include "QVHome/Data/QVHomePageProductModel.h"
#include "support/AppServerEnvironment.h"
#include "support/TestSupport.h"

namespace homecellstest {

// The home test program's one container, main bundle (with the server's
// certificate) and local server, with the web image loader set up as the
// launch module sets it up.
class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }
    std::filesystem::path bundle() const { return root() / "korvane-mall.bundle"; }

private:
    Environment() : AppServerEnvironment("kv-homecells") {
        std::make_shared<JQLifecycleWebImage>()->applicationWillFinishLaunchingWithOptions(nullptr, {});
        const std::string der = kvtest::readFile(KVTestServerCertificateDER);
        KVImageDownloader::sharedDownloader()->setPinnedCertificates(std::vector<NSData>{NSData(der.begin(), der.end())});
    }
};
inline Environment& env() { return Environment::shared(); }

inline QVHomePageCardModelPtr card(const nlohmann::json& json, uint64_t mediaIndex = 0) {
    auto model = QVHomePageCardModel::modelWithJSON(json);
    if (model) model->localMediaIndex = mediaIndex;
    return model;
}

inline QVHomePageProductModelPtr products(const nlohmann::json& json, uint64_t mediaIndex = 0) {
    auto model = QVHomePageProductModel::modelWithJSON(json);
    if (model) model->localMediaIndex = mediaIndex;
    return model;
}

}  // namespace homecellstest
