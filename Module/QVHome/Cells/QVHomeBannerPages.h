// The pages of a home banner row and the media each stands for. A media
// without a picture makes no page, so page i is not always media i: the
// pages keep the position of their own media, and the page count label,
// the exposure and the tap of page i all use that media (a tap never opens
// a neighbour's link).
//
// Exposure: the page's media records its show event once (the media's
// isExposure flag), with "sequen" the page's position from 1 and
// "contentid" the media's jumpUrl. Tap: a media with a jumpUrl is opened,
// then its click event is recorded with the same parameters; a media
// without one opens and records nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "QVHome/Data/QVHomePageCardModel.h"

class QVHomeBannerPages {
public:
    // Rebuilds the pages from the card's media, in order.
    void reload(const QVHomePageCardModelPtr& card);

    // One picture address (or resource name) per page.
    const std::vector<std::string>& images() const { return images_; }
    size_t count() const { return images_.size(); }
    // The media page `page` shows; nullptr for a page outside the list.
    QVHomePageMediaModelPtr mediaAtPage(long page) const;

    // Records `event` for the page's media unless it was recorded before.
    void expose(long page, const std::string& event) const;
    // Opens the page's media and records `event`; false when nothing opened.
    bool tap(long page, const std::string& event) const;

private:
    QVHomePageCardModelPtr card_;
    std::vector<std::string> images_;
    std::vector<size_t> mediaIndexes_;
};
