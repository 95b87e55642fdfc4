// Exporting a prepared session (preset, file type and, to cut, a time range
// set by the caller) to the temporary file "video_cut.mp4", saving the movie
// to the photo library and handing back the created asset.
//
// What a person would expect where a plain export would let them down:
// - a "video_cut.mp4" left behind by an earlier export whose save failed is
//   removed first, so one failure does not fail every later export;
// - an export that fails or is cancelled reports the session's error (never
//   neither asset nor error, which a caller would take for success).
// After a successful save the file is removed; after a failed save it stays
// (it is replaced by the next export).
#pragma once

#include <functional>
#include <memory>

#include "Foundation/NSError.h"
#include "Media/AVAssetExportSession.h"
#include "Media/PHAsset.h"

using JQVideoExportHandler = std::function<void(const std::shared_ptr<PHAsset>& asset, const NSErrorPtr& error)>;

// The output file every export writes: <temporary directory>video_cut.mp4.
std::string jq_videoCutOutputPath();

// Sets the session's output URL and exports; the handler runs once, on the
// main queue, with the first created asset, or with no asset and the error.
void exportVideoWithCompletionHandler(const std::shared_ptr<AVAssetExportSession>& session,
                                      JQVideoExportHandler handler);
