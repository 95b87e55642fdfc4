/*
 * Builds a layer instruction that keeps just the track's ID, so it does not hold the track alive;
 * a null track gives ID 0.
 */
#include "Media/AVMutableVideoComposition.h"

OBJC_REGISTER(AVMutableVideoCompositionLayerInstruction);
OBJC_REGISTER(AVMutableVideoCompositionInstruction);
OBJC_REGISTER(AVMutableVideoComposition);

std::shared_ptr<AVMutableVideoCompositionLayerInstruction>
AVMutableVideoCompositionLayerInstruction::videoCompositionLayerInstructionWithAssetTrack(
    const std::shared_ptr<AVAssetTrack>& track) {
    auto layer = std::make_shared<AVMutableVideoCompositionLayerInstruction>();
    layer->trackID_ = track ? track->trackID() : 0;
    return layer;
}
