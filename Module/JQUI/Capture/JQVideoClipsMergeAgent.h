// Joins the clip files of a segmented recording into one MPEG-4 movie: the
// clips go one after the other into a composition, the video gets a fixed
// 30-frames-a-second video composition of the render size, and the export
// writes the file at exportFileURL (a file already there is replaced). One
// agent per merge: one addAssetsFromFiles, then one export; the export's
// completion keeps the agent alive until it has run, on the export's own
// thread. Sound is not carried (the project records none).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Media/AVMutableComposition.h"
#include "Media/AVMutableVideoComposition.h"
#include "Runtime/Runtime.h"

inline const char* const JQVideoClipsMergeErrorDomain = "com.brisval.mediacapture.videoclipsmerge";
inline constexpr long JQVideoClipsMergeExportError = 105;

class JQVideoClipsMergeAgent : public NSObject {
    OBJC_CLASS(JQVideoClipsMergeAgent, NSObject)
public:
    JQVideoClipsMergeAgent();

    const std::string& assetExportPreset() const { return assetExportPreset_; }
    void setAssetExportPreset(std::string preset) { assetExportPreset_ = std::move(preset); }
    const std::shared_ptr<NSURL>& exportFileURL() const { return exportFileURL_; }
    void setExportFileURL(std::shared_ptr<NSURL> url) { exportFileURL_ = std::move(url); }
    CGSize renderSize() const { return renderSize_; }
    void setRenderSize(CGSize size) { renderSize_ = size; }

    // Internal state, open for inspection.
    const std::shared_ptr<AVMutableComposition>& composition() const { return composition_; }
    void setComposition(std::shared_ptr<AVMutableComposition> c) { composition_ = std::move(c); }
    const std::shared_ptr<AVMutableCompositionTrack>& videoCompositionTrack() const { return videoTrack_; }
    void setVideoCompositionTrack(std::shared_ptr<AVMutableCompositionTrack> t) { videoTrack_ = std::move(t); }
    const std::shared_ptr<AVMutableCompositionTrack>& audioCompositionTrack() const { return audioTrack_; }
    void setAudioCompositionTrack(std::shared_ptr<AVMutableCompositionTrack> t) { audioTrack_ = std::move(t); }
    using Instructions = std::vector<std::shared_ptr<AVMutableVideoCompositionInstruction>>;
    const Instructions& instructions() const { return instructions_; }
    void setInstructions(Instructions instructions) { instructions_ = std::move(instructions); }

    // The clip files in playing order.
    void addAssetsFromFiles(const std::vector<std::shared_ptr<NSURL>>& files);
    // The handler gets no error on success (or a cancelled export), the
    // export's error when it failed, and a code-105 error for any other end.
    void exportVideoWithCompletionHanlder(std::function<void(const NSErrorPtr& error)> handler);

private:
    std::string assetExportPreset_;
    std::shared_ptr<NSURL> exportFileURL_;
    CGSize renderSize_{};
    std::shared_ptr<AVMutableComposition> composition_;
    std::shared_ptr<AVMutableCompositionTrack> videoTrack_, audioTrack_;
    Instructions instructions_;
};
