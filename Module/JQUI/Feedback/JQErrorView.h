// A page that says why content cannot be shown: an icon, a reason line, a
// hint line and a gold action button, all optional but the icon, hanging
// from a fixed button line 296 points down.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIButton.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQErrorViewConfig : public NSObject {
    OBJC_CLASS(JQErrorViewConfig, NSObject)
public:
    JQErrorViewConfig();

    // Reason line, hint line and button title: each hidden when missing or
    // empty.
    std::optional<std::string> title;
    std::optional<std::string> subTitle;
    std::optional<std::string> btnTitle;
    // Image name in the main bundle; "empty_icon_nowifi" is its animated GIF.
    std::optional<std::string> iconName = std::string("empty_icon_address");
    std::optional<UIColor> backgroundColor;
    std::function<void()> btnTappedHandler;
};

class JQErrorView : public UIView {
    OBJC_CLASS(JQErrorView, UIView)
public:
    // Use create(): the view is the target of its button.
    JQErrorView(CGRect frame, std::shared_ptr<JQErrorViewConfig> config);
    static std::shared_ptr<JQErrorView> create(CGRect frame, std::shared_ptr<JQErrorViewConfig> config);

    // Texts, visibility and sizes from the configuration, then layout.
    void updateUI();
    void updateLayout();
    void actionBtnTapped(const id& sender);
    void layoutSubviews() override;

    std::shared_ptr<UIImageView> imageView();
    std::shared_ptr<UILabel> errorReasonLabel();
    std::shared_ptr<UILabel> hintLabel();
    std::shared_ptr<UIButton> actionBtn();
    std::shared_ptr<JQErrorViewConfig> config() const { return config_; }
    void setConfig(std::shared_ptr<JQErrorViewConfig> config) { config_ = std::move(config); }

    static constexpr CGFloat kButtonTop = 296;

private:
    void loadSubViews();

    std::shared_ptr<JQErrorViewConfig> config_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> errorReasonLabel_;
    std::shared_ptr<UILabel> hintLabel_;
    std::shared_ptr<UIButton> actionBtn_;
};
