// Internal to PHPhotoLibrary.cpp and PHAssetChangeRequest.cpp: the change
// block running on this thread and the creations it asked for.
#pragma once

#include <vector>

#include "Media/KVPhotoLibrary.h"

// nullptr outside a change block.
std::vector<KVPhotoCreation>*& KVCurrentPhotoChange();
