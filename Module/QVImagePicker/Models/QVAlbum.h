// One album of the picker's list: its image assets oldest first, identifier,
// title and photo count. A default album is empty (no results, empty title,
// count 0); one made from a collection and results takes theirs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"
#include "Media/PHAsset.h"
#include "Media/PHAssetCollection.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIImage.h"

class QVAlbum : public NSObject {
    OBJC_CLASS(QVAlbum, NSObject)
public:
    static std::shared_ptr<QVAlbum> albumWithAssetCollection(const PHAssetCollectionPtr& collection,
                                                             const PHFetchResultPtr<PHAsset>& results);

    PHFetchResultPtr<PHAsset> results;
    std::string identifier;
    std::string albumTitle;
    int64_t count = 0;

    // "<title>  (<count>)": the title in black, the count part in gray, both
    // the system font of size 16. Built on first read and kept.
    const NSAttributedString& albumAttributedString();
    // The newest photo at `size` pixels, on the main queue; nil when none.
    void fetchPostImageWithSize(CGSize size, std::function<void(const std::shared_ptr<UIImage>&)> handler);

private:
    std::optional<NSAttributedString> attributed_;
};
using QVAlbumPtr = std::shared_ptr<QVAlbum>;
