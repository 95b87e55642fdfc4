// Records every message an image banner (JQAdView, QVBannerView) sends its
// delegate. Link JQUI.
#pragma once

#include <memory>
#include <vector>

#include "JQUI/Carousel/JQQVBannerProtocol.h"
#include "UIKit/UIImageView.h"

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

}  // namespace kvtest
