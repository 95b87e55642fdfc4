// An asset read from a file or an http(s) address through the container
// probe (KVMediaProbe.h): its header is read once, on first need, and the
// answer (or the reason it is no movie) kept.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Media/AVAsset.h"
#include "Media/KVMediaProbe.h"

class AVURLAsset : public AVAsset {
    OBJC_CLASS(AVURLAsset, AVAsset)
public:
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::shared_ptr<NSURL>& url);
    explicit AVURLAsset(std::shared_ptr<NSURL> url) : url_(std::move(url)) {}
    const std::shared_ptr<NSURL>& URL() const { return url_; }

    CMTime duration() const override;
    std::vector<std::shared_ptr<AVAssetTrack>> tracks() const override;
    void cancelLoading() override { cancelled_ = true; }

    // Reads the header (once): the media description, or nullptr with an
    // error (AVFoundationErrorDomain) whose description gives the reason.
    const KVMediaInfo* kvLoad(NSErrorPtr* error = nullptr) const;
    // Seconds, or nullopt with the error when it is no movie.
    std::optional<double> loadDuration(NSErrorPtr* error = nullptr) const;
    // What libavformat opens: the file's path or the http(s) address; empty
    // for any other URL.
    std::string kvLocation() const;
    const std::atomic<bool>* kvCancelFlag() const { return &cancelled_; }

private:
    std::shared_ptr<NSURL> url_;
    mutable std::once_flag once_;
    mutable std::optional<KVMediaInfo> info_;
    mutable NSErrorPtr error_;
    std::atomic<bool> cancelled_{false};
};
