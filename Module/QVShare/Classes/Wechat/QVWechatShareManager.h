// Lets the member pick where a share goes before the caller sends it to
// WeChat: shows the destination panel in the overlay window and, once the
// panel has faded out, starts the window's release and at once hands the
// caller the share type (1 chat, 2 moments, 0 closed).
#pragma once

#include <functional>
#include <memory>

class UIImage;

class QVWechatShareManager {
public:
    using ShareCallback = std::function<void(long shareType)>;

    static std::shared_ptr<QVWechatShareManager> sharedInstance();

    // Without a preview.
    void showWechatShare(ShareCallback callback);
    // With the picture as preview above the destinations.
    void showWechatShare(const std::shared_ptr<UIImage>& image, ShareCallback callback);
};
