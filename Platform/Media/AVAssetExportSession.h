// Writes an asset, or a time range of it, as a new MP4 movie: a movie asset
// with a time range is a cut, a composition of clips a merge. Pictures are
// decoded, turned upright, fitted to the preset's size and encoded again
// (KVMovieWriter.h); the sound track is not carried over. The export runs on
// a global queue, where its completion is called once, after the status is
// final. A video composition, when given, sets the written picture size (its
// render size, then fitted to the preset) and frame rate (its frame
// duration). An output file that already exists fails the export
// (AVErrorFileAlreadyExists) and is left alone; a failed or cancelled export
// leaves no file behind.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Media/AVAsset.h"
#include "Media/AVMutableVideoComposition.h"
#include "Media/CMTime.h"
#include "Runtime/Runtime.h"

inline const char* const AVFileTypeMPEG4 = "public.mpeg-4";
inline const char* const AVFileTypeQuickTimeMovie = "com.apple.quicktime-movie";
inline const char* const AVAssetExportPresetPassthrough = "AVAssetExportPresetPassthrough";
inline const char* const AVAssetExportPresetHighestQuality = "AVAssetExportPresetHighestQuality";
inline const char* const AVAssetExportPresetMediumQuality = "AVAssetExportPresetMediumQuality";
inline const char* const AVAssetExportPresetLowQuality = "AVAssetExportPresetLowQuality";
inline const char* const AVAssetExportPreset640x480 = "AVAssetExportPreset640x480";
inline const char* const AVAssetExportPreset960x540 = "AVAssetExportPreset960x540";
inline const char* const AVAssetExportPreset1280x720 = "AVAssetExportPreset1280x720";

enum class AVAssetExportSessionStatus { Unknown = 0, Waiting = 1, Exporting = 2, Completed = 3, Failed = 4, Cancelled = 5 };

class AVAssetExportSession : public NSObject {
    OBJC_CLASS(AVAssetExportSession, NSObject)
public:
    static std::shared_ptr<AVAssetExportSession> exportSessionWithAsset(const std::shared_ptr<AVAsset>& asset,
                                                                        const std::string& presetName);
    AVAssetExportSession(std::shared_ptr<AVAsset> asset, std::string presetName);

    const std::shared_ptr<AVAsset>& asset() const { return asset_; }
    const std::string& presetName() const { return preset_; }
    const std::shared_ptr<NSURL>& outputURL() const { return outputURL_; }
    void setOutputURL(std::shared_ptr<NSURL> url) { outputURL_ = std::move(url); }
    const std::string& outputFileType() const { return fileType_; }
    void setOutputFileType(std::string type) { fileType_ = std::move(type); }
    // The part of the asset to write; invalid (the default): all of it.
    CMTimeRange timeRange() const { return timeRange_; }
    void setTimeRange(CMTimeRange range) { timeRange_ = range; }
    const std::shared_ptr<AVMutableVideoComposition>& videoComposition() const { return videoComposition_; }
    void setVideoComposition(std::shared_ptr<AVMutableVideoComposition> composition) {
        videoComposition_ = std::move(composition);
    }
    AVAssetExportSessionStatus status() const { return status_.load(); }
    const NSErrorPtr& error() const { return error_; }
    float progress() const { return progress_.load(); }

    void exportAsynchronouslyWithCompletionHandler(std::function<void()> handler);
    void cancelExport() { cancelled_ = true; }

private:
    void run();
    std::shared_ptr<AVAsset> asset_;
    std::string preset_;
    std::shared_ptr<NSURL> outputURL_;
    std::string fileType_ = AVFileTypeMPEG4;
    CMTimeRange timeRange_ = kCMTimeRangeInvalid;
    std::shared_ptr<AVMutableVideoComposition> videoComposition_;
    std::atomic<AVAssetExportSessionStatus> status_{AVAssetExportSessionStatus::Unknown};
    NSErrorPtr error_;
    std::atomic<float> progress_{0};
    std::atomic<bool> cancelled_{false};
};
