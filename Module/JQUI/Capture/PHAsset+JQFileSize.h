// The size of a library asset's file, for the video page's size limit.
#pragma once

#include <memory>

#include "Media/PHAsset.h"

// Bytes, or -1 when unknown (an unknown size passes every limit). A known
// size is kept on the asset object; an unknown one is asked again next time.
long PHAsset_fileSize(const std::shared_ptr<PHAsset>& asset);
