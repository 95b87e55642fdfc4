#include "Media/AVURLAsset.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "Media/AVError.h"
#include "Media/KVMovieFile.h"

OBJC_REGISTER(AVURLAsset);

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const std::shared_ptr<NSURL>& url) {
    return std::make_shared<AVURLAsset>(url);
}

std::optional<double> AVURLAsset::loadDuration(NSErrorPtr* error) const {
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
    if (error) *error = error_;
    return duration_;
}
