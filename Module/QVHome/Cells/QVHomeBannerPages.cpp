#include "QVHome/Cells/QVHomeBannerPages.h"

#include "QVHome/Cells/QVHomeCellSupport.h"
#include "QVHome/Cells/QVHomeStatistics.h"

void QVHomeBannerPages::reload(const QVHomePageCardModelPtr& card) {
    card_ = card;
    images_.clear();
    mediaIndexes_.clear();
    if (!card_) return;
    for (size_t i = 0; i < card_->mediaUrls.size(); ++i) {
        const auto& media = card_->mediaUrls[i];
        if (!media || media->pictureUrl.empty()) continue;
        images_.push_back(media->pictureUrl);
        mediaIndexes_.push_back(i);
    }
}

QVHomePageMediaModelPtr QVHomeBannerPages::mediaAtPage(long page) const {
    if (!card_ || page < 0 || static_cast<size_t>(page) >= mediaIndexes_.size()) return nullptr;
    return QVHomeCellSupport::elementAt(card_->mediaUrls, mediaIndexes_[static_cast<size_t>(page)]);
}

void QVHomeBannerPages::expose(long page, const std::string& event) const {
    const auto media = mediaAtPage(page);
    if (!media || media->isExposure) return;
    media->isExposure = true;
    QVHomeStatistics::recordNTK(event, {{"sequen", page + 1}, {"contentid", media->jumpUrl}});
}

bool QVHomeBannerPages::tap(long page, const std::string& event) const {
    const auto media = mediaAtPage(page);
    if (!media || !QVHomeCellSupport::open(media->jumpUrl)) return false;
    QVHomeStatistics::recordNTK(event, {{"sequen", page + 1}, {"contentid", media->jumpUrl}});
    return true;
}
