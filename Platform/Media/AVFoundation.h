// Stand-in for the platform's media playback: assets whose duration is read
// from the movie header, player items, a player on KVClock, the player layer,
// the audio session, short sound players and the camera's permission.
// This header brings them all in.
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
#include "Media/AVAudioPlayer.h"
#include "Media/AVAudioSession.h"
#include "Media/AVCaptureDevice.h"
#include "Media/AVError.h"
#include "Media/AVPlayer.h"
#include "Media/AVPlayerItem.h"
#include "Media/AVPlayerLayer.h"
#include "Media/AVURLAsset.h"
#include "Media/KVMovieFile.h"
#include "Runtime/Runtime.h"
#include "UIKit/CALayer.h"
