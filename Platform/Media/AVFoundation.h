// The platform's media layer on FFmpeg's libraries: assets and their tracks
// (read by the container probe), player items that decode off the main
// thread, a player on KVClock, the player layer that shows its pictures,
// image generators, export sessions and compositions, the audio session,
// short sound players and the camera's permission. This header brings them
// all in.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSError.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSURL.h"
#include "Media/AVAsset.h"
#include "Media/AVAssetExportSession.h"
#include "Media/AVAssetImageGenerator.h"
#include "Media/AVAudioPlayer.h"
#include "Media/AVAudioSession.h"
#include "Media/AVCaptureDevice.h"
#include "Media/AVError.h"
#include "Media/AVMutableComposition.h"
#include "Media/AVPlayer.h"
#include "Media/AVPlayerItem.h"
#include "Media/AVPlayerLayer.h"
#include "Media/AVURLAsset.h"
#include "Media/CMTime.h"
#include "Media/KVMediaProbe.h"
#include "Media/KVMovieFile.h"
#include "Runtime/Runtime.h"
#include "UIKit/CALayer.h"
