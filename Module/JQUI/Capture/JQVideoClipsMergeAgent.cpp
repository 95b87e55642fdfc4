/*
 * Builds one composition out of the clip files and exports it as an MPEG-4 movie. The constructor
 * makes one video and one audio track that the clips share; addAssetsFromFiles fills them and
 * collects one instruction per clip, and the export passes these on to an export session. The
 * agent's state builds up between calls: a second addAssetsFromFiles would put its clips in front
 * of the earlier ones and start its instruction times from zero again. Preset, output URL and
 * render size have to be set before the export reads them.
 */
#include "JQUI/Capture/JQVideoClipsMergeAgent.h"

#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "JQLog/JQLog.h"
#include "JQUI/Capture/JQCaptureSupport.h"
#include "Media/AVAssetExportSession.h"
#include "Media/AVURLAsset.h"

OBJC_REGISTER(JQVideoClipsMergeAgent);

JQVideoClipsMergeAgent::JQVideoClipsMergeAgent() : composition_(AVMutableComposition::composition()) {
    // Track ID 0 is the invalid ID, which leaves the choice of a real one to the composition.
    videoTrack_ = composition_->addMutableTrackWithMediaTypePreferredTrackID(AVMediaTypeVideo, 0);
    audioTrack_ = composition_->addMutableTrackWithMediaTypePreferredTrackID(AVMediaTypeAudio, 0);
}

void JQVideoClipsMergeAgent::addAssetsFromFiles(const std::vector<std::shared_ptr<NSURL>>& files) {
    // Every clip goes in at time zero, last clip first, so the composition
    // plays them in list order; the instructions tile the timeline from zero.
    CMTime cursor = kCMTimeZero;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        auto asset = AVURLAsset::URLAssetWithURL(*it);
        const CMTime duration = asset->duration();
        const CMTimeRange range = CMTimeRangeMake(kCMTimeZero, duration);
        const auto audio = asset->tracksWithMediaType(AVMediaTypeAudio);
        const auto video = asset->tracksWithMediaType(AVMediaTypeVideo);
        // A clip without sound or without a picture adds nothing to that track.
        if (!audio.empty()) audioTrack_->insertTimeRangeOfTrackAtTime(range, audio.front(), kCMTimeZero);
        if (!video.empty()) videoTrack_->insertTimeRangeOfTrackAtTime(range, video.front(), kCMTimeZero);
        auto layer = AVMutableVideoCompositionLayerInstruction::videoCompositionLayerInstructionWithAssetTrack(videoTrack_);
        layer->setTransformAtTime(video.empty() ? CGAffineTransform{0, 0, 0, 0, 0, 0} : video.front()->preferredTransform(),
                                  kCMTimeZero);
        auto instruction = AVMutableVideoCompositionInstruction::videoCompositionInstruction();
        instruction->setTimeRange(CMTimeRangeMake(cursor, duration));
        instruction->setLayerInstructions({layer});
        instructions_.push_back(instruction);
        cursor = CMTimeAdd(cursor, duration);
    }
}

void JQVideoClipsMergeAgent::exportVideoWithCompletionHanlder(std::function<void(const NSErrorPtr&)> handler) {
    auto videoComposition = AVMutableVideoComposition::videoComposition();
    videoComposition->setInstructions(instructions_);
    videoComposition->setRenderSize(renderSize_);
    videoComposition->setFrameDuration(CMTimeMake(1, 30));

    const std::string path = exportFileURL_ ? exportFileURL_->path() : std::string();
    auto fileManager = NSFileManager::defaultManager();
    // An export session fails when its output file already exists, so an old file has to go first.
    if (!path.empty() && fileManager->fileExistsAtPath(path)) fileManager->removeItemAtPath(path);

    auto session = AVAssetExportSession::exportSessionWithAsset(composition_, assetExportPreset_);
    session->setOutputFileType(AVFileTypeMPEG4);
    session->setVideoComposition(videoComposition);
    session->setOutputURL(exportFileURL_);
    // Held by the completion block, so the agent outlives a caller that drops it during the
    // export.
    auto self = std::static_pointer_cast<JQVideoClipsMergeAgent>(shared_from_this());
    session->exportAsynchronouslyWithCompletionHandler([self, session, handler] {
        const auto status = session->status();
        NSErrorPtr error;
        // A cancelled export also reports no error, so the handler cannot tell it from a finished
        // one.
        if (status == AVAssetExportSessionStatus::Completed || status == AVAssetExportSessionStatus::Cancelled) {
            if (handler) handler(nullptr);
            return;
        }
        if (status == AVAssetExportSessionStatus::Failed) {
            error = session->error();
        } else {
            // An end that is neither success, cancel nor failure has its status put in the text: 0
            // gives "Export error with status: 0".
            UserInfo info;
            info[NSLocalizedDescriptionKey] =
                NSStringFormat("Export error with status: %ld", static_cast<long>(status));
            error = NSError::errorWithDomain(JQVideoClipsMergeErrorDomain, JQVideoClipsMergeExportError, info);
        }
        // Runs on the thread of the completion block; a handler that touches views must switch to
        // the main queue itself.
        if (handler) handler(error);
        JQLogError("Media capture: %s:%s: Export error, error is: %s", self->className().c_str(),
                   "exportVideoWithCompletionHanlder:", JQCaptureErrorDescription(error).c_str());
    });
}
