/*
 * Reads and writes the header that holds a movie's duration, and plays items by the clock alone,
 * without decoding a picture or sound. A player queues its item's load on the main queue; the load
 * gets the duration from the asset, and the status change tells the player, which starts a run if
 * play() was already called. A run is a start time in the item plus a timer for what remains, and
 * the player writes the item's position when the run stops. The audio session only stores settings
 * under its own mutex and posts notifications.
 */
#include "Media/AVFoundation.h"

#include <fstream>
#include <iterator>

#include "Foundation/NSLog.h"

OBJC_REGISTER(AVURLAsset);
OBJC_REGISTER(AVPlayerItem);
OBJC_REGISTER(AVPlayer);
OBJC_REGISTER(AVPlayerLayer);
OBJC_REGISTER(AVAudioSession);

// ------------------------------------------------------------ movie files

namespace {

// Big-endian: the bytes 00 00 02 58 give 600. Nothing is checked here, so the caller must make
// sure that n bytes exist from `at`.
uint64_t readBE(const std::vector<uint8_t>& b, size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | b[at + i];
    return v;
}

// Highest byte first: 600 in 4 bytes appends 00 00 02 58. Bytes of v above the lowest n are
// dropped.
void putBE(std::vector<uint8_t>& b, uint64_t v, size_t n) {
    for (size_t i = n; i-- > 0;) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putType(std::vector<uint8_t>& b, const char* type) { b.insert(b.end(), type, type + 4); }

// Finds the first box of `type` among the boxes in [begin, end); answers the
// range of its body.
bool findBox(const std::vector<uint8_t>& b, size_t begin, size_t end, const char* type, size_t* bodyBegin,
             size_t* bodyEnd) {
    size_t at = begin;
    // A box starts with a 4-byte size and a 4-byte type, so fewer than 8 bytes left can't hold
    // another one.
    while (at + 8 <= end) {
        uint64_t size = readBE(b, at, 4);
        size_t header = 8;
        // Size 1 means that the real size follows the type as 8 bytes, which makes the header 16
        // bytes long.
        if (size == 1) {
            if (at + 16 > end) return false;
            size = readBE(b, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            // Size 0 means that the box runs to the end of the range.
            size = end - at;
        }
        // A size below the header's would put the body's end before its start, and could stop the
        // walk from advancing. Comparing with end - at, not adding at + size, keeps a huge 64-bit
        // size from wrapping round.
        if (size < header || size > end - at) return false;
        if (std::equal(type, type + 4, b.begin() + static_cast<std::ptrdiff_t>(at + 4))) {
            *bodyBegin = at + header;
            *bodyEnd = at + size;
            return true;
        }
        at += size;
    }
    return false;
}

}  // namespace

// Looks for mvhd only inside the body of moov, then divides its duration by its timescale: 3000 at
// 600 units a second is 5 s. Answers nullopt when a box is missing, too short or of another
// version.
std::optional<double> KVMovieDurationOfData(const std::vector<uint8_t>& bytes) {
    size_t moovBegin = 0, moovEnd = 0, mvhdBegin = 0, mvhdEnd = 0;
    if (!findBox(bytes, 0, bytes.size(), "moov", &moovBegin, &moovEnd)) return std::nullopt;
    if (!findBox(bytes, moovBegin, moovEnd, "mvhd", &mvhdBegin, &mvhdEnd)) return std::nullopt;
    const size_t len = mvhdEnd - mvhdBegin;
    if (len < 4) return std::nullopt;
    const uint8_t version = bytes[mvhdBegin];
    uint64_t timescale = 0, duration = 0;
    // Version 0 has 4-byte times and duration, so the fields end at byte 20. Version 1 widens the
    // two times and the duration to 8 bytes, which moves the timescale to 20 and the duration to
    // 24, ending at 32.
    if (version == 0) {
        if (len < 20) return std::nullopt;
        timescale = readBE(bytes, mvhdBegin + 12, 4);
        duration = readBE(bytes, mvhdBegin + 16, 4);
    } else if (version == 1) {
        if (len < 32) return std::nullopt;
        timescale = readBE(bytes, mvhdBegin + 20, 4);
        duration = readBE(bytes, mvhdBegin + 24, 8);
    } else {
        return std::nullopt;
    }
    if (timescale == 0) return std::nullopt;
    return static_cast<double>(duration) / static_cast<double>(timescale);
}

// Builds 136 bytes: a 20-byte ftyp box and a 116-byte moov box holding only mvhd. There are no
// tracks, but it is enough for KVMovieDurationOfData. The sizes are written before the contents,
// so a field added or removed below must be matched in both the moov and mvhd sizes.
std::vector<uint8_t> KVMovieFileData(double durationSeconds) {
    constexpr uint32_t timescale = 600;
    std::vector<uint8_t> b;
    putBE(b, 20, 4);
    putType(b, "ftyp");
    putType(b, "isom");
    putBE(b, 0x200, 4);
    putType(b, "isom");
    putBE(b, 8 + 8 + 100, 4);
    putType(b, "moov");
    putBE(b, 8 + 100, 4);
    putType(b, "mvhd");
    putBE(b, 0, 4);  // version 0, no flags
    putBE(b, 0, 4);  // creation time
    putBE(b, 0, 4);  // modification time
    putBE(b, timescale, 4);
    // 2.5 s is stored as 1500; a negative duration is stored as 0.
    putBE(b, static_cast<uint64_t>(std::llround(std::max(0.0, durationSeconds) * timescale)), 4);
    putBE(b, 0x00010000, 4);  // rate 1.0
    putBE(b, 0x0100, 2);      // volume 1.0
    b.insert(b.end(), 10, 0);  // reserved
    for (uint32_t m : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) putBE(b, m, 4);
    b.insert(b.end(), 24, 0);  // pre-defined
    putBE(b, 2, 4);            // next track id
    return b;
}

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const std::shared_ptr<NSURL>& url) {
    return std::make_shared<AVURLAsset>(url);
}

std::optional<double> AVURLAsset::loadDuration(NSErrorPtr* error) const {
    // The file is read at most once per asset, and threads asking meanwhile wait for that read. A
    // failure is kept too: a file that appears later is not noticed by this asset.
    std::call_once(once_, [this] {
        if (!url_ || !url_->isFileURL()) {
            error_ = NSError::errorWithDomain(AVFoundationErrorDomain, AVErrorContentIsUnavailable);
            return;
        }
        std::ifstream in(url_->path(), std::ios::binary);
        if (!in) {
            error_ = NSError::errorWithDomain(AVFoundationErrorDomain, AVErrorContentIsUnavailable);
            return;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        duration_ = KVMovieDurationOfData(bytes);
        if (!duration_) error_ = NSError::errorWithDomain(AVFoundationErrorDomain, AVErrorFileFormatNotRecognized);
    });
    // Written on success as well, so an older error in the caller's variable is replaced.
    if (error) *error = error_;
    return duration_;
}

// ------------------------------------------------------------ player item

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithURL(const std::shared_ptr<NSURL>& url) {
    return playerItemWithAsset(AVURLAsset::URLAssetWithURL(url));
}

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset) {
    return std::make_shared<AVPlayerItem>(asset);
}

double AVPlayerItem::currentTime() const {
    double t = position_;
    // A negative runStartedAt_ means that no run is going on. With position 4, a run begun 3 s ago
    // and a duration of 5, the sum of 7 is cut to 5.
    if (runStartedAt_ >= 0) t += KVClock::monotonicNow() - runStartedAt_;
    return std::isnan(duration_) ? t : std::min(t, duration_);
}

void AVPlayerItem::load() {
    // Either outcome leaves Unknown, so a second call does nothing and a failed item is not tried
    // again.
    if (status_ != AVPlayerItemStatus::Unknown) return;
    NSErrorPtr error;
    auto duration = asset_ ? asset_->loadDuration(&error) : std::nullopt;
    if (duration) {
        // Set before the status, because the status observer may start a run at once and needs the
        // duration for its timer.
        duration_ = *duration;
        setStatus(AVPlayerItemStatus::ReadyToPlay);
    } else {
        error_ = error ? error : NSError::errorWithDomain(AVFoundationErrorDomain, AVErrorContentIsUnavailable);
        setStatus(AVPlayerItemStatus::Failed);
    }
}

void AVPlayerItem::setStatus(AVPlayerItemStatus status) {
    const AVPlayerItemStatus old = status_;
    // Stored before observers are told: the player's observer reads status() and not the value
    // passed along.
    status_ = status;
    didChangeValueForKey("status", old, status);
}

void AVPlayerItem::kvPostPlaybackStalled() {
    // Holds the item until the main queue has posted, whichever thread called.
    auto self = shared_from_this();
    dispatch_async(dispatch_get_main_queue(), [self] {
        NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemPlaybackStalledNotification, self);
    });
}

void AVPlayerItem::kvPostFailedToPlayToEnd(NSErrorPtr error) {
    auto self = shared_from_this();
    dispatch_async(dispatch_get_main_queue(), [self, error] {
        UserInfo info;
        if (error) info[AVPlayerItemFailedToPlayToEndTimeErrorKey] = error;
        NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemFailedToPlayToEndTimeNotification, self,
                                                                    info);
    });
}

// ------------------------------------------------------------ player

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item) {
    auto player = std::make_shared<AVPlayer>();
    player->item_ = item;
    if (!item) return player;
    std::weak_ptr<AVPlayer> weakPlayer = player;
    // The player owns the item, so the observer refers back weakly; a strong reference would keep
    // both alive for good.
    player->statusToken_ = item->addObserverForKeyPath("status", [weakPlayer](NSObject&, const objc::KeyValueChange&) {
        if (auto p = weakPlayer.lock()) p->itemBecameReady();
    });
    // The flag keeps a second player for the same item from queueing another load. An item that is
    // already ready sends no status change, which is why play() checks the status itself.
    if (!item->loadScheduled_ && item->status() == AVPlayerItemStatus::Unknown) {
        item->loadScheduled_ = true;
        std::weak_ptr<AVPlayerItem> weakItem = item;
        dispatch_async(dispatch_get_main_queue(), [weakItem] {
            if (auto i = weakItem.lock()) i->load();
        });
    }
    return player;
}

AVPlayer::~AVPlayer() {
    if (endTimer_) endTimer_->invalidate();
    // The item may outlive the player, so the observer is taken off it here.
    if (item_ && statusToken_) item_->removeObserver(statusToken_);
}

AVPlayerTimeControlStatus AVPlayer::timeControlStatus() const {
    if (rate_ == 0) return AVPlayerTimeControlStatus::Paused;
    // Waiting covers the time between play() and the start of a run, such as while the item loads;
    // an item that failed to load stays there until pause().
    return item_ && item_->runStartedAt_ >= 0 ? AVPlayerTimeControlStatus::Playing
                                              : AVPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate;
}

void AVPlayer::play() {
    // Before the item is ready this only records the wish; itemBecameReady starts the run later.
    rate_ = 1;
    if (item_ && item_->status() == AVPlayerItemStatus::ReadyToPlay) startRun();
}

void AVPlayer::pause() {
    rate_ = 0;
    stopRun();
}

void AVPlayer::itemBecameReady() {
    // Runs on a change to Failed too, hence the status check; a pause() before loading finished
    // has set the rate back to 0.
    if (rate_ > 0 && item_ && item_->status() == AVPlayerItemStatus::ReadyToPlay) startRun();
}

void AVPlayer::startRun() {
    // A second play() during a run must not move the start time or add another timer.
    if (!item_ || item_->runStartedAt_ >= 0) return;
    // An item played to its end starts over, as a player told to play again does
    // after seeking to zero; the app never does that, so it simply ends again.
    const double remaining = std::max(0.0, item_->duration_ - item_->position_);
    item_->runStartedAt_ = KVClock::monotonicNow();
    std::weak_ptr<AVPlayer> weakSelf = std::static_pointer_cast<AVPlayer>(shared_from_this());
    // With a duration of 10 and a position of 4 the timer fires after 6 s. At the end it is 0 s,
    // so the end is reported again almost at once.
    endTimer_ = NSTimer::scheduledTimerWithTimeInterval(remaining, false, [weakSelf](const std::shared_ptr<NSTimer>&) {
        if (auto p = weakSelf.lock()) p->reachedEnd();
    });
}

void AVPlayer::stopRun() {
    if (endTimer_) {
        endTimer_->invalidate();
        endTimer_.reset();
    }
    if (!item_ || item_->runStartedAt_ < 0) return;
    // Must come before the start time is cleared, or the time played in this run would be lost:
    // position 4 plus 2 s played is kept as 6.
    item_->position_ = item_->currentTime();
    item_->runStartedAt_ = -1;
}

void AVPlayer::reachedEnd() {
    endTimer_.reset();
    if (!item_) return;
    // Takes the exact duration, not the clock, since a timer may fire slightly early or late.
    item_->position_ = item_->duration_;
    item_->runStartedAt_ = -1;
    rate_ = 0;
    // Posted last, so an observer sees the player paused at the end and can call play() from its
    // handler.
    NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemDidPlayToEndTimeNotification, item_);
}

// ------------------------------------------------------------ player layer

std::shared_ptr<AVPlayerLayer> AVPlayerLayer::playerLayerWithPlayer(const std::shared_ptr<AVPlayer>& player) {
    auto layer = std::make_shared<AVPlayerLayer>();
    layer->setPlayer(player);
    return layer;
}

// ------------------------------------------------------------ audio session

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
    // Never destroyed: work queued by objects torn down at exit may still
    // reach the session from a worker thread after static destruction.
    static const auto* session = new std::shared_ptr<AVAudioSession>(std::make_shared<AVAudioSession>());
    return *session;
}

std::string AVAudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

bool AVAudioSession::setCategory(const std::string& category, NSErrorPtr* error) {
    std::lock_guard lock(mutex_);
    // Any string is accepted as a category, and the call always succeeds.
    category_ = category;
    if (error) *error = nullptr;
    return true;
}

bool AVAudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

bool AVAudioSession::setActive(bool active, unsigned options, NSErrorPtr* error) {
    std::lock_guard lock(mutex_);
    active_ = active;
    // Activating leaves the options of the last deactivation in place, so they can still be read
    // afterwards.
    if (!active) lastDeactivationOptions_ = options;
    if (error) *error = nullptr;
    return true;
}

unsigned AVAudioSession::lastDeactivationOptions() const {
    std::lock_guard lock(mutex_);
    return lastDeactivationOptions_;
}

void AVAudioSession::kvPostInterruption() {
    // Posted without holding mutex_, so observers on this thread can read or change the session.
    NSNotificationCenter::defaultCenter()->postNotificationName(AVAudioSessionInterruptionNotification,
                                                                shared_from_this());
}

void AVAudioSession::kvPostRouteChange() {
    NSNotificationCenter::defaultCenter()->postNotificationName(AVAudioSessionRouteChangeNotification,
                                                                shared_from_this());
}

// The shared instance lives as long as the process, so tests put its settings back here instead of
// making a new one.
void AVAudioSession::resetForTesting() {
    std::lock_guard lock(mutex_);
    category_ = AVAudioSessionCategorySoloAmbient;
    active_ = false;
    lastDeactivationOptions_ = 0;
}
