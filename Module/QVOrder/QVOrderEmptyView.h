// The state view the order screens lay over their content when there is
// nothing to show: a picture a little above the middle and up to two lines of
// text. Prepared once with showErrorView; the state operations then switch
// picture and text. Pictures come from the "QVOrder" bundle; a missing one
// leaves the picture shown before.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVOrderEmptyView : public UIView {
    OBJC_CLASS(QVOrderEmptyView, UIView)
public:
    QVOrderEmptyView() = default;
    explicit QVOrderEmptyView(CGRect frame) : UIView(frame) {}

    const std::shared_ptr<UIImageView>& qvErrorIV();
    const std::shared_ptr<UILabel>& qvTipsL();

    // Adds and places the picture and the label, then shows text and image.
    void showErrorView(const std::string& text, const std::shared_ptr<UIImage>& image);
    // The image only when there is one; the text as given.
    void updateTips(const std::string& text, const std::shared_ptr<UIImage>& image);
    // The animated no-network picture with "请您返回重试".
    void showOffline();
    // The animated no-network picture with "未检测到网络信号，烦请返回重试~".
    void showNetOffline();
    // The empty-list picture with the text.
    void showNOData(const std::string& text);

    // The bundle's pictures (nullptr without the bundle or the file).
    static std::shared_ptr<UIImage> emptyListImage();
    static std::shared_ptr<UIImage> noNetworkImage();

    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> errorIV_;
    std::shared_ptr<UILabel> tipsL_;
    bool prepared_ = false;
};
