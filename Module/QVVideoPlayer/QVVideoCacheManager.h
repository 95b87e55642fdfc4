// Starts the video caching proxy once per process and gives players the
// address to play: the proxy's local address for a video's own address
// while the proxy runs, else the video's own address. A failed start is not
// tried again while the process lives (players then play directly).
#pragma once

#include <memory>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

// The folder an earlier version cached videos in, in Documents; removed
// whenever a player finds it.
inline constexpr const char* kQVOldVideoDirectoryName = "QVVideoCacheOld";
// The cache's bound: 500 MiB.
inline constexpr uint64_t kQVVideoCacheMaxLength = 524288000;

class QVVideoCacheManager {
public:
    static std::shared_ptr<QVVideoCacheManager> sharedInstance();
    bool haveStarted() const { return haveStarted_; }
    // Starts the proxy; logs the outcome; either way haveStarted is set.
    void startupVideoCache();
    // Removes the old video folder when it is a folder; the removal's error.
    static NSErrorPtr deleteOldVideoDirectory();
    // The address to play for a video's own address.
    static std::shared_ptr<NSURL> proxyURLWithOriginalURL(const std::shared_ptr<NSURL>& url);
    // Forgets what the proxy holds of a video's own address (a copy the
    // player could not read): the next play fetches it again.
    static void removeCachedVideo(const std::shared_ptr<NSURL>& url);
    // The old folder's path.
    static std::string oldVideoDirectoryPath();
    // Tests: forgets the start, so the next player starts the proxy again.
    void kvResetForTesting() { haveStarted_ = false; }

private:
    bool haveStarted_ = false;
};
