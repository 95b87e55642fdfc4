// Saving pictures and videos as new assets of the photo library, each in
// one change block, handing back the created assets (fetched by the
// identifiers the requests reserved) or the library's error with none.
// A request that yields no placeholder is left out of the answer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Media/PHAsset.h"
#include "UIKit/UIImage.h"

using JQPhotoSaveHandler = std::function<void(const PHFetchResultPtr<PHAsset>& assets, const NSErrorPtr& error)>;

// Handler once, on the main queue.
void jq_saveImagesToPhotoLibrary(const std::vector<std::shared_ptr<UIImage>>& images, JQPhotoSaveHandler handler);
// Handler once, on the photo library's completion queue.
void jq_saveImageFilesToPhotoLibrary(const std::vector<std::string>& paths, JQPhotoSaveHandler handler);
// Handler once, on the photo library's completion queue; nothing at all
// without a URL.
void jq_saveVideoToPhotoLibrary(const std::shared_ptr<NSURL>& fileURL, JQPhotoSaveHandler handler);
