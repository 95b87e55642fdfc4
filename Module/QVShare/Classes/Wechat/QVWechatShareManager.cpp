/*
 * Builds a new panel for each request and passes the choice back through the panel's closeBlock.
 * The manager keeps no state of its own, as the caller's callback lives inside that block.
 */
#include "QVShare/Classes/Wechat/QVWechatShareManager.h"

#include "QVShare/Classes/Wechat/QVWechatShareViewController.h"
#include "QVShare/Classes/Window/QVWindowManager.h"

std::shared_ptr<QVWechatShareManager> QVWechatShareManager::sharedInstance() {
    static auto manager = std::shared_ptr<QVWechatShareManager>(new QVWechatShareManager);
    return manager;
}

void QVWechatShareManager::showWechatShare(ShareCallback callback) { showWechatShare(nullptr, std::move(callback)); }

void QVWechatShareManager::showWechatShare(const std::shared_ptr<UIImage>& image, ShareCallback callback) {
    auto panel = std::make_shared<QVWechatShareViewController>();
    // Picture and block are set before the panel is shown, because its viewDidLoad reads shareImg.
    // A null picture simply means no preview.
    panel->shareImg = image;
    panel->closeBlock = [callback = std::move(callback)](long shareType) {
        QVWindowManager::sharedInstance()->releaseWindow();
        if (callback) callback(shareType);
    };
    QVWindowManager::sharedInstance()->configToShowAlertWindow(panel);
}
