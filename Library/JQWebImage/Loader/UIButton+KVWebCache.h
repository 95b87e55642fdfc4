// Loading a URL into a button's image or background image for one control
// state: the placeholder shows at once, the image replaces it when loaded.
// A new load for the same state cancels the previous one (its completion
// gets KVWebImageErrorCancelled); a button that is gone is left alone. The
// picture is decoded no larger than it takes to cover the button's bounds.
#pragma once

#include <memory>

#include "JQWebImage/Loader/KVWebImageDefines.h"
#include "UIKit/UIButton.h"

void kv_setImageWithURL(const std::shared_ptr<UIButton>& button, const std::shared_ptr<NSURL>& url,
                        UIControlState state, const std::shared_ptr<UIImage>& placeholder,
                        KVExternalCompletionBlock completed);
void kv_setBackgroundImageWithURL(const std::shared_ptr<UIButton>& button, const std::shared_ptr<NSURL>& url,
                                  UIControlState state, const std::shared_ptr<UIImage>& placeholder,
                                  KVExternalCompletionBlock completed);
