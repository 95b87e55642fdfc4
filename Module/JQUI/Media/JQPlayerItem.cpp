/*
 * Builds a player item that forwards its own changes to a delegate. Creation takes two steps,
 * because the observers need a weak pointer to the item and shared_from_this works only once a
 * shared_ptr owns it. Key-value callbacks ignore the change record and read the value afresh from
 * the item, and the destructor removes what was registered.
 */
#include "JQUI/Media/JQPlayerItem.h"

#include "Foundation/NSLog.h"
#include "Foundation/NSNotificationCenter.h"

OBJC_REGISTER(JQPlayerItem);

std::shared_ptr<JQPlayerItem> JQPlayerItem::initWithURL(const std::shared_ptr<NSURL>& url) {
    auto item = std::make_shared<JQPlayerItem>(AVURLAsset::URLAssetWithURL(url));
    item->addObserver();
    return item;
}

JQPlayerItem::~JQPlayerItem() {
    for (auto token : observations_) removeObserver(token);
    // The token is null if the item was constructed directly, without the step that adds the
    // observers.
    if (endToken_) NSNotificationCenter::defaultCenter()->removeObserver(endToken_);
    NSLog("%s:%s: dealloced.", className().c_str(), "dealloc");
}

double JQPlayerItem::loadedTimeRatio() const {
    const auto ranges = loadedTimeRanges();
    // Only the first range counts: one that starts at 10 s and lasts 20 s in a 120 s video gives
    // 30 / 120 = 0.25.
    const float start = ranges.empty() ? 0.0f : static_cast<float>(CMTimeGetSeconds(ranges.front().start));
    const float length = ranges.empty() ? 0.0f : static_cast<float>(CMTimeGetSeconds(ranges.front().duration));
    return static_cast<double>(start + length) / CMTimeGetSeconds(duration());
}

void JQPlayerItem::addObserver() {
    std::weak_ptr<JQPlayerItem> weakSelf = std::static_pointer_cast<JQPlayerItem>(shared_from_this());
    // Wraps a sender for use as an observer. The lock keeps the item alive during the call, and
    // the delegate is looked up each time, so a replaced one takes effect at once and a missing
    // one is skipped.
    const auto report = [weakSelf](auto send) {
        return [weakSelf, send](NSObject&, const objc::KeyValueChange&) {
            auto self = weakSelf.lock();
            auto delegate = self ? self->delegate() : nullptr;
            if (delegate) send(*self, *delegate);
        };
    };
    observations_.push_back(addObserverForKeyPath("status", report([](JQPlayerItem& item, JQPlayerItemDelegate& d) {
        d.playerItemStatusChanged(item, static_cast<long>(item.status()));
    })));
    observations_.push_back(addObserverForKeyPath(
        "loadedTimeRanges", report([](JQPlayerItem& item, JQPlayerItemDelegate& d) {
            d.playerItemLoadedTimeRatioChanged(item, item.loadedTimeRatio());
        })));
    observations_.push_back(addObserverForKeyPath(
        "playbackLikelyToKeepUp", report([](JQPlayerItem& item, JQPlayerItemDelegate& d) {
            d.playerItemPlaybackLikelyToKeepUpChanged(item, item.isPlaybackLikelyToKeepUp());
        })));
    // A plain object serves as the observer's identity for later removal. Passing the item as the
    // notification's object keeps the end of other items from being reported here.
    endToken_ = std::make_shared<NSObject>();
    NSNotificationCenter::defaultCenter()->addObserver(
        endToken_,
        [weakSelf](const NSNotification&) {
            auto self = weakSelf.lock();
            if (auto delegate = self ? self->delegate() : nullptr) delegate->playerItemDidPlayToEnd(*self);
        },
        AVPlayerItemDidPlayToEndTimeNotification, shared_from_this());
}
