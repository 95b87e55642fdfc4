// Remote images for a button's image and background image per control
// state. No state rules apply: the placeholder (none when not given) shows
// until the image arrives.
#pragma once

#include <memory>

#include "JQWebImage/JQWebImageURL.h"
#include "JQWebImage/Loader/KVWebImageDefines.h"
#include "UIKit/UIButton.h"

void jq_setImageWithURL(const std::shared_ptr<UIButton>& button, const JQWebImageURL& url, UIControlState state,
                        const std::shared_ptr<UIImage>& placeholder = nullptr, KVExternalCompletionBlock completed = {});
void jq_setImageWithURL(const std::shared_ptr<UIButton>& button, const JQWebImageURL& url, UIControlState state,
                        KVExternalCompletionBlock completed);
void jq_setBackgroundImageWithURL(const std::shared_ptr<UIButton>& button, const JQWebImageURL& url,
                                  UIControlState state, const std::shared_ptr<UIImage>& placeholder = nullptr,
                                  KVExternalCompletionBlock completed = {});
void jq_setBackgroundImageWithURL(const std::shared_ptr<UIButton>& button, const JQWebImageURL& url,
                                  UIControlState state, KVExternalCompletionBlock completed);
