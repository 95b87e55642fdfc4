// What the two banner rows share: their QVBannerView, its pages bound to
// their own media (QVHomeBannerPages), and the banner's messages. A page
// change updates the row's own indicator (pageChanged) and exposes the
// page's media with the row's show event; a tap opens the page's media with
// the row's click event. The row is the banner's delegate from its first
// fill, once the cell is owned.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Carousel/JQQVBannerProtocol.h"
#include "QVHome/Banner/QVBannerView.h"
#include "QVHome/Cells/QVHomeBannerPages.h"

class QVHomeBannerRow : public JQQVBannerProtocol {
public:
    bool respondsToDidSelectItemAtIndex() const override { return true; }
    void adViewDidSelectItemAtIndex(JQAdView& adView, long index) override;
    bool respondsToDidScrollAtIndex() const override { return true; }
    void adViewDidScrollAtIndex(JQAdView& adView, long index) override;

    const QVHomeBannerPages& pages() const { return pages_; }
    const std::shared_ptr<QVBannerView>& banner() const { return banner_; }

protected:
    QVHomeBannerRow(std::shared_ptr<QVBannerView> banner, std::string showEvent, std::string clickEvent);

    // Rebuilds the pages from the card (also for the card already shown),
    // runs the page change for the carousel's current page and starts the
    // automatic steps.
    void fillBanner(const QVHomePageCardModelPtr& card, const std::shared_ptr<JQQVBannerProtocol>& self);
    // The row's indicator for the page; then the page is exposed.
    virtual void showPage(long page) = 0;

private:
    void pageChanged(long page);
    std::shared_ptr<QVBannerView> banner_;
    QVHomeBannerPages pages_;
    std::string showEvent_;
    std::string clickEvent_;
};
