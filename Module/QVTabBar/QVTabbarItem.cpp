/*
 * Draws one tab bar cell and keeps its look in step with the inherited "selected" property. The
 * factory stores the texts and images, builds the subviews and then observes that property; each
 * change runs selectedChanged, which sets the title colour and the icon. Cells need to come from
 * the factory, since layout and recolouring use subviews that the plain constructor does not make.
 */
#include "QVTabBar/QVTabbarItem.h"

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"

OBJC_REGISTER(QVTabbarItem);

std::shared_ptr<QVTabbarItem> QVTabbarItem::initWithTitle(const std::string& title, std::shared_ptr<UIImage> icon,
                                                          std::shared_ptr<UIImage> selectedIcon) {
    auto item = std::make_shared<QVTabbarItem>();
    item->title_ = title;
    item->icon_ = std::move(icon);
    item->selectedIcon_ = std::move(selectedIcon);
    // The subviews must exist before the observer is added, because selectedChanged uses them
    // without a null check.
    item->loadSubviews();
    // The observer belongs to the item itself, so a strong pointer in it could keep the item
    // alive.
    std::weak_ptr<QVTabbarItem> weak = item;
    item->selectedObservation_ = item->addObserverForKeyPath("selected", [weak](NSObject&, const objc::KeyValueChange&) {
        if (auto self = weak.lock()) self->selectedChanged();
    });
    return item;
}

QVTabbarItem::~QVTabbarItem() {
    // A token of 0 means that nothing was registered, as for an item made without the factory.
    if (selectedObservation_) removeObserver(selectedObservation_);
}

void QVTabbarItem::loadSubviews() {
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    JQStyleSpec::setLabelStyleWithCodeText(titleLabel_, "11_red_regular", title_);
    addSubview(titleLabel_);
    iconImgView_ = std::make_shared<UIImageView>();
    iconImgView_->setImage(icon_);
    addSubview(iconImgView_);
    // Applies the colour and icon for the starting state, replacing the red that the label style
    // set above.
    selectedChanged();
}

void QVTabbarItem::layoutSubviews() {
    LWSegmentsCellView::layoutSubviews();
    const CGFloat w = bounds().size.width;
    const CGFloat h = bounds().size.height;
    // In a cell 49 high the title runs from 33 to 45, which leaves 4 points below it, and the icon
    // runs from 2 to 30.
    titleLabel_->setFrame(CGRectMake(0, h - 4 - 12, w, 12));
    iconImgView_->setFrame(CGRectMake((w - 28) / 2, 2, 28, 28));
    // Bottom mode does not scale the image but rests it on the lower edge, so a shorter icon stays
    // close to the title.
    iconImgView_->setContentMode(UIViewContentMode::Bottom);
}

void QVTabbarItem::selectedChanged() {
    auto palette = JQStyleConfiguration::sharedInstance();
    if (isSelected()) {
        titleLabel_->setTextColor(JQStyleSpec::colorWithColorCode(palette->red()));
        iconImgView_->setImage(selectedIcon_);
    } else {
        titleLabel_->setTextColor(JQStyleSpec::colorWithColorCode(palette->gray2()));
        iconImgView_->setImage(icon_);
    }
}
