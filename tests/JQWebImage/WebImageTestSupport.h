// The JQWebImage tests' shared set-up: one app environment with the local
// server (the CDN's catalogue and the resource server's published images),
// the launch module's cache limits, the pinned test certificate, and a
// fixture that loads URLs into image views and waits for the ends.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

#include "ImageFixtures.h"
#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/JQWebImageProtocolManager.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "LocalServer/KVBrandImageServer.h"
#include "LocalServer/KVBrandResourceServer.h"
#include "support/AppServerEnvironment.h"
#include "support/HeldAnswer.h"

namespace webimagetest {

class Environment : public kvtest::AppServerEnvironment {
public:
    // One for the program, whichever source asks first.
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-webimage") {
        std::filesystem::copy(KV_WEBIMAGE_BUNDLE, root() / "korvane-mall.bundle" / "JQWebImage.bundle",
                 std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        // What the launch module does before the first screen.
        std::make_shared<JQLifecycleWebImage>()->applicationWillFinishLaunchingWithOptions(nullptr, {});
        const std::string der = kvtest::readFile(KVTestServerCertificateDER);
        KVImageDownloader::sharedDownloader()->setPinnedCertificates(std::vector<NSData>{NSData(der.begin(), der.end())});
    }
};

// Counts the failed loads it is told of.
class FailureDelegate : public JQWebImageProtocol {
public:
    bool respondsToDisposeError() const override { return true; }
    void disposeError(const NSErrorPtr& error, const std::shared_ptr<NSURL>&) override { codes.push_back(error->code); }
    std::vector<long> codes;
};

using kvtest::HeldAnswer;

struct Loaded {
    bool done = false;
    std::shared_ptr<UIImage> image;
    NSErrorPtr error;
    KVImageCacheType cacheType = KVImageCacheType::None;
};

class WebImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        env().server().reset();
        env().wipeContainer();
        auto manager = KVWebImageManager::sharedManager();
        manager->imageCache()->clearMemory();
        manager->removeAllFailedURLs();
        KVBrandImages::install(env().server());
        delegate = std::make_shared<FailureDelegate>();
        JQWebImageProtocolManager::instance()->registerDelegate(delegate);
    }
    void TearDown() override { RunLoop::main().runUntilIdle(10); }

    static Environment& env() { return Environment::shared(); }
    KVLocalServer& server() { return env().server(); }

    std::shared_ptr<UIImageView> newView() { return std::make_shared<UIImageView>(CGRectMake(0, 0, 100, 100)); }

    std::shared_ptr<Loaded> load(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                                 const std::shared_ptr<UIImage>& placeholder = nullptr, KVWebImageOptions options = 1) {
        auto result = std::make_shared<Loaded>();
        jq_setImageWithURL(view, url, placeholder, options,
                           [result](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error, KVImageCacheType type,
                                    const std::shared_ptr<NSURL>&) {
                               result->done = true;
                               result->image = image;
                               result->error = error;
                               result->cacheType = type;
                           });
        return result;
    }
    // `seconds` only bounds a load that never ends.
    void wait(const std::shared_ptr<Loaded>& result, double seconds = 15) {
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return result->done; }, seconds));
    }
    std::string publish(const std::string& name, const std::string& bytes, const std::string& type) {
        return KVBrandResource::publishImage(server(), name, bytes, type);
    }
    size_t requestsFor(const std::string& name) {
        return server().requests(KVServerHost::CDN, "/qv-backend/images/" + name).size();
    }

    std::shared_ptr<FailureDelegate> delegate;
};

}  // namespace webimagetest
