#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Runtime/Runtime.h"

class AVURLAsset : public NSObject {
    OBJC_CLASS(AVURLAsset, NSObject)
public:
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::shared_ptr<NSURL>& url);
    explicit AVURLAsset(std::shared_ptr<NSURL> url) : url_(std::move(url)) {}
    const std::shared_ptr<NSURL>& URL() const { return url_; }
    // Reads the file (once): the duration, or nullopt with an error when the
    // file is missing or is not a movie.
    std::optional<double> loadDuration(NSErrorPtr* error = nullptr) const;

private:
    std::shared_ptr<NSURL> url_;
    mutable std::once_flag once_;
    mutable std::optional<double> duration_;
    mutable NSErrorPtr error_;
};
