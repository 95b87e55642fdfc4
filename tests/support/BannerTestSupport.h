// What the image banner tests (JQAdView, QVBannerView) share: a recorder of
// every delegate message, and a fixture with a key window, the manual clock
// and the web image environment. Link JQUI, QVNetworking and KVLocalServer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "JQUI/Carousel/JQAdView.h"
#include "JQUI/Carousel/JQQVBannerProtocol.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/WebImageTestEnvironment.h"

namespace kvtest {

class BannerRecorder : public JQQVBannerProtocol {
public:
    struct Load {
        long index;
        std::shared_ptr<UIImageView> view;
        std::shared_ptr<UIImage> image;  // what the view showed when the load ended
    };

    bool respondsToDidSelectItemAtIndex() const override { return true; }
    void adViewDidSelectItemAtIndex(JQAdView&, long index) override { selected.push_back(index); }
    bool respondsToLoadImageViewCompleteIndex() const override { return true; }
    void adViewLoadImageViewCompleteIndex(JQAdView&, const std::shared_ptr<UIImageView>& view, long index) override {
        loaded.push_back({index, view, view ? view->image() : nullptr});
    }
    bool respondsToDidScrollAtIndex() const override { return true; }
    void adViewDidScrollAtIndex(JQAdView&, long index) override { scrolled.push_back(index); }

    bool hasLoaded(long index) const {
        for (const auto& load : loaded) {
            if (load.index == index) return true;
        }
        return false;
    }
    // The scroll messages' indexes with repeats in a row left out.
    std::vector<long> scrolledPages() const {
        std::vector<long> pages;
        for (long index : scrolled) {
            if (pages.empty() || pages.back() != index) pages.push_back(index);
        }
        return pages;
    }

    std::vector<long> selected;
    std::vector<Load> loaded;
    std::vector<long> scrolled;
};

class BannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        env().reset();
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        log = std::make_shared<BannerRecorder>();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle(30);
        RunLoop::main().runUntilIdle(10);
    }
    static WebImageTestEnvironment& env() { return WebImageTestEnvironment::shared(); }

    // Puts the banner in the window at y 100, one page large, the recorder
    // as its delegate.
    template <class Banner>
    std::shared_ptr<Banner> show(std::shared_ptr<Banner> banner) {
        banner->setFrame(CGRectMake(0, 100, banner->pageSize().width, banner->pageSize().height));
        banner->setDelegate(log);
        window->addSubview(banner);
        driver.runUntilIdle();
        return banner;
    }
    bool waitForLoadOf(long index) {
        return RunLoop::main().runUntil([&] { return log->hasLoaded(index); }, 15);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<BannerRecorder> log;
    KVTestDriver driver;
};

}  // namespace kvtest
