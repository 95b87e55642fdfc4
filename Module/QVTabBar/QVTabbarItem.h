// One cell of the tab bar: an icon over a title, red with the selected icon
// while selected, gray with the normal icon otherwise.
#pragma once

#include <memory>
#include <string>

#include "LWUI/Segments/LWSegmentsCellView.h"
#include "UIKit/UIKit.h"

class QVTabbarItem : public LWSegmentsCellView {
    OBJC_CLASS(QVTabbarItem, LWSegmentsCellView)
public:
    QVTabbarItem() = default;
    // Stores the values, builds the subviews and observes its own "selected".
    static std::shared_ptr<QVTabbarItem> initWithTitle(const std::string& title, std::shared_ptr<UIImage> icon,
                                                       std::shared_ptr<UIImage> selectedIcon);
    ~QVTabbarItem() override;

    void loadSubviews();
    void layoutSubviews() override;
    void selectedChanged();

    const std::string& title() const { return title_; }
    const std::shared_ptr<UIImage>& icon() const { return icon_; }
    const std::shared_ptr<UIImage>& selectedIcon() const { return selectedIcon_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& iconImgView() const { return iconImgView_; }

private:
    std::string title_;
    std::shared_ptr<UIImage> icon_;
    std::shared_ptr<UIImage> selectedIcon_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> iconImgView_;
    NSObject::ObservationToken selectedObservation_ = 0;
};
