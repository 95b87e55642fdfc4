// A player item that watches itself and tells one delegate of its status,
// buffering progress, keep-up state and end of play, so a player view need
// not observe the item. The observations start with the item (their first
// values arrive during creation, before a delegate can be set: the delegate
// hears only of changes after it was set) and hold the item weakly.
#pragma once

#include <memory>

#include "Media/AVPlayerItem.h"

class JQPlayerItem;

// Every method is optional: the defaults do nothing.
class JQPlayerItemDelegate {
public:
    virtual ~JQPlayerItemDelegate() = default;
    virtual void playerItemStatusChanged(JQPlayerItem& item, long status) {}
    // (start + length of the first loaded range) / duration, in seconds; not
    // finite for a zero or indefinite duration, passed on as it is.
    virtual void playerItemLoadedTimeRatioChanged(JQPlayerItem& item, double ratio) {}
    virtual void playerItemPlaybackLikelyToKeepUpChanged(JQPlayerItem& item, bool likely) {}
    virtual void playerItemDidPlayToEnd(JQPlayerItem& item) {}
};

class JQPlayerItem : public AVPlayerItem {
    OBJC_CLASS(JQPlayerItem, AVPlayerItem)
public:
    // The item for a URL, already observing itself.
    static std::shared_ptr<JQPlayerItem> initWithURL(const std::shared_ptr<NSURL>& url);
    explicit JQPlayerItem(std::shared_ptr<AVURLAsset> asset) : AVPlayerItem(std::move(asset)) {}
    ~JQPlayerItem() override;

    std::shared_ptr<JQPlayerItemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQPlayerItemDelegate>& delegate) { delegate_ = delegate; }

    // The ratio the delegate is told for the loaded ranges as they stand.
    double loadedTimeRatio() const;

private:
    void addObserver();
    std::weak_ptr<JQPlayerItemDelegate> delegate_;
    std::vector<NSObject::ObservationToken> observations_;
    std::shared_ptr<NSObject> endToken_;
};
