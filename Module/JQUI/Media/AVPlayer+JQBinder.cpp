/*
 * Turns a player's notifications and key-value changes into plain callbacks, a loop and a playing
 * flag. The free functions all reach their state through binder(), which finds or makes the one
 * object attached to the player. Events then flow from the observers through weak references into
 * the binder's methods, which update its state before calling out. Put the item into the player
 * before the first of these calls, because that call fixes which item is watched.
 */
#include "JQUI/Media/AVPlayer+JQBinder.h"

#include "Foundation/NSNotificationCenter.h"

OBJC_REGISTER(AVPlayerBinder);

namespace {
// The address of this constant is the key, not its value.
const char kBinderKey = 0;
}  // namespace

std::shared_ptr<AVPlayerBinder> AVPlayerBinder::initWithPlayer(const std::shared_ptr<AVPlayer>& player) {
    auto binder = std::make_shared<AVPlayerBinder>();
    binder->player_ = player;
    if (!player) return binder;
    // The observers hold the binder weakly. A strong capture would keep it alive from inside its
    // own registrations, and the destructor that removes them would not run.
    std::weak_ptr<AVPlayerBinder> weakBinder = binder;
    if (auto item = player->currentItem()) {
        binder->item_ = item;
        // One plain object stands as observer for both notifications, so a single removeObserver
        // drops the pair.
        binder->notificationToken_ = std::make_shared<NSObject>();
        auto center = NSNotificationCenter::defaultCenter();
        center->addObserver(
            binder->notificationToken_,
            [weakBinder](const NSNotification&) {
                if (auto b = weakBinder.lock()) b->playbackFinished();
            },
            AVPlayerItemDidPlayToEndTimeNotification, item);
        center->addObserver(
            binder->notificationToken_,
            [weakBinder](const NSNotification&) {
                if (auto b = weakBinder.lock()) b->playFailed();
            },
            AVPlayerItemFailedToPlayToEndTimeNotification, item);
    }
    binder->statusToken_ =
        player->addObserverForKeyPath("timeControlStatus", [weakBinder](NSObject& object, const objc::KeyValueChange&) {
            if (auto b = weakBinder.lock())
                b->statusChanged(static_cast<long>(static_cast<AVPlayer&>(object).timeControlStatus()));
        });
    // No callback can be set yet, so this only fills lastStatus_ and playing_. A callback
    // registered later hears the next change, not the current status.
    binder->statusChanged(static_cast<long>(player->timeControlStatus()));  // the value at the start
    return binder;
}

AVPlayerBinder::~AVPlayerBinder() {
    if (notificationToken_) NSNotificationCenter::defaultCenter()->removeObserver(notificationToken_);
    // When the player itself is going away and releases its binder, the lock gives null and there
    // is nothing to remove from.
    if (auto player = player_.lock(); player && statusToken_) player->removeObserver(statusToken_);
}

void AVPlayerBinder::statusChanged(long status) {
    if (status == lastStatus_) return;
    lastStatus_ = status;
    // Updated before the callback, so a callback that asks isPlaying() gets the new answer.
    playing_ = status == static_cast<long>(AVPlayerTimeControlStatus::Playing);
    if (statusChangedCallBack) statusChangedCallBack(status);
}

void AVPlayerBinder::playbackFinished() {
    if (loop_) {
        if (auto player = player_.lock()) {
            // Back to the first frame, exactly, then on: a loop that skipped
            // its first second would never show it again.
            player->seekToTimeToleranceBeforeToleranceAfter(kCMTimeZero, kCMTimeZero, kCMTimeZero);
            player->play();
        }
    }
    if (playbackFinishedCallBack) playbackFinishedCallBack();
}

void AVPlayerBinder::playFailed() {
    if (playFailedCallBack) playFailedCallBack();
}

std::shared_ptr<AVPlayerBinder> binder(const std::shared_ptr<AVPlayer>& player) {
    if (!player) return nullptr;
    const std::any held = player->associatedObject(&kBinderKey);
    // The pointer form of any_cast yields null for an empty or differently typed value instead of
    // throwing, which leads to a new binder.
    if (const auto* existing = std::any_cast<std::shared_ptr<AVPlayerBinder>>(&held); existing && *existing)
        return *existing;
    auto made = AVPlayerBinder::initWithPlayer(player);
    setBinder(player, made);
    return made;
}

void setBinder(const std::shared_ptr<AVPlayer>& player, const std::shared_ptr<AVPlayerBinder>& binder) {
    if (!player) return;
    // Replacing a binder drops the player's hold on the old one, together with its loop flag and
    // callbacks.
    player->setAssociatedObject(&kBinderKey, binder, objc::AssociationPolicy::RetainNonatomic);
}

void setLoop(const std::shared_ptr<AVPlayer>& player, bool loop) {
    if (auto b = binder(player)) b->setLoop(loop);
}

bool isLoop(const std::shared_ptr<AVPlayer>& player) {
    auto b = binder(player);
    return b && b->loop();
}

bool isPlaying(const std::shared_ptr<AVPlayer>& player) {
    // Even a query attaches a binder on first use.
    auto b = binder(player);
    return b && b->playing();
}

void registerPlayEndCallBack(const std::shared_ptr<AVPlayer>& player, std::function<void()> callback) {
    // There is one slot per event: registering again replaces the earlier callback, and an empty
    // function clears it.
    if (auto b = binder(player)) b->playbackFinishedCallBack = std::move(callback);
}

void registerPlayFailedCallBack(const std::shared_ptr<AVPlayer>& player, std::function<void()> callback) {
    if (auto b = binder(player)) b->playFailedCallBack = std::move(callback);
}

void registerStatusChangedCallback(const std::shared_ptr<AVPlayer>& player, std::function<void(long)> callback) {
    if (auto b = binder(player)) b->statusChangedCallBack = std::move(callback);
}

void cancelSafely(const std::shared_ptr<AVPlayer>& player) {
    if (!player) return;
    player->pause();
    if (auto item = player->currentItem()) {
        item->cancelPendingSeeks();
        if (auto asset = item->asset()) asset->cancelLoading();
    }
    player->cancelPendingPrerolls();
}
