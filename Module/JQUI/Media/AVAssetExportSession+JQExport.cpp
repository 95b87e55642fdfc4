/*
 * Runs a prepared export session into one fixed temporary movie file, then passes that file to the
 * photo library. Control goes through two nested completions, the export's and then the save's,
 * and both report through answerOnMain. Since the path is shared, exports have to run one after
 * another.
 */
#include "JQUI/Media/AVAssetExportSession+JQExport.h"

#include <filesystem>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSPathUtilities.h"
#include "JQLog/JQLog.h"
#include "JQUI/Media/PHPhotoLibrary+JQSave.h"
#include "Media/AVError.h"

namespace {

// Asset and error are captured by value, so they outlive the completion that reported them.
void answerOnMain(const JQVideoExportHandler& handler, std::shared_ptr<PHAsset> asset, NSErrorPtr error) {
    if (!handler) return;
    dispatch_async(dispatch_get_main_queue(), [handler, asset = std::move(asset), error = std::move(error)] {
        handler(asset, error);
    });
}

}  // namespace

std::string jq_videoCutOutputPath() { return NSTemporaryDirectory() + "video_cut.mp4"; }

void exportVideoWithCompletionHandler(const std::shared_ptr<AVAssetExportSession>& session,
                                      JQVideoExportHandler handler) {
    if (!session) return;
    const std::string path = jq_videoCutOutputPath();
    const auto outputURL = NSURL::fileURLWithPath(path);
    session->setOutputURL(outputURL);
    std::error_code ignored;
    // AVFoundation does not write over an existing output file. The error-code overload does not
    // throw, so a file that is not there passes quietly.
    std::filesystem::remove(path, ignored);

    // The session stays alive until it has answered.
    session->exportAsynchronouslyWithCompletionHandler([session, outputURL, path, handler] {
        // A cancelled export also lands here, possibly without an error of its own.
        if (session->status() != AVAssetExportSessionStatus::Completed) {
            NSErrorPtr error = session->error();
            if (!error) error = KVMediaError(AVErrorExportFailed, "the export did not complete");
            answerOnMain(handler, nullptr, error);
            return;
        }
        jq_saveVideoToPhotoLibrary(outputURL, [session, path, handler](const PHFetchResultPtr<PHAsset>& assets,
                                                                       const NSErrorPtr& error) {
            if (error) {
                JQLogError("Media capture: %s:%s: Error occurred when video export, error is: %s",
                           session->className().c_str(), "exportVideoWithCompletionHandler:",
                           error->localizedDescription().c_str());
                answerOnMain(handler, nullptr, error);
                return;
            }
            answerOnMain(handler, assets ? assets->firstObject() : nullptr, nullptr);
            std::error_code ignored;
            // The answer is only queued by now, so a handler must not count on finding this file.
            std::filesystem::remove(path, ignored);
        });
    });
}
