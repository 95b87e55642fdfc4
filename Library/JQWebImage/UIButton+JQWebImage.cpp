/*
 * Turns a JQWebImageURL into an NSURL and hands the load to the kv_ functions for the button's
 * image or background image. The overloads without a placeholder pass a null one and otherwise
 * behave the same.
 */
#include "JQWebImage/UIButton+JQWebImage.h"

#include "JQWebImage/Loader/UIButton+KVWebCache.h"

void jq_setImageWithURL(const std::shared_ptr<UIButton>& button, const JQWebImageURL& url, UIControlState state,
                        const std::shared_ptr<UIImage>& placeholder, KVExternalCompletionBlock completed) {
    kv_setImageWithURL(button, url.jq_asURL(), state, placeholder, std::move(completed));
}
void jq_setImageWithURL(const std::shared_ptr<UIButton>& button, const JQWebImageURL& url, UIControlState state,
                        KVExternalCompletionBlock completed) {
    // A null placeholder is still set on the button for this state when the load starts, so the
    // picture shown before does not stay up while the new one loads.
    jq_setImageWithURL(button, url, state, nullptr, std::move(completed));
}
void jq_setBackgroundImageWithURL(const std::shared_ptr<UIButton>& button, const JQWebImageURL& url,
                                  UIControlState state, const std::shared_ptr<UIImage>& placeholder,
                                  KVExternalCompletionBlock completed) {
    kv_setBackgroundImageWithURL(button, url.jq_asURL(), state, placeholder, std::move(completed));
}
void jq_setBackgroundImageWithURL(const std::shared_ptr<UIButton>& button, const JQWebImageURL& url,
                                  UIControlState state, KVExternalCompletionBlock completed) {
    jq_setBackgroundImageWithURL(button, url, state, nullptr, std::move(completed));
}
