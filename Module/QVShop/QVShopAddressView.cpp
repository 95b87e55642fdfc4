/*
 * Shows the chosen province and city in a bar and passes taps on to whoever opens the region
 * picker. The subviews are made on first use, by a layout or by a text change, whichever comes
 * first. Two pairs of names are kept: the one the screen set and the one last picked. A tap
 * presets the picker from the picked pair if there is one, and a confirmation updates the label
 * and tells the weakly held delegate.
 */
#include "QVShop/QVShopAddressView.h"
#include "QVShop/QVShopStatistics.h"

#include "JQAddressPicker/JQAdressPickerItem.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "Kits/Bugly/Bugly.h"
#include "QVLog/QVLogger.h"

OBJC_REGISTER(QVShopAddressView);

bool QVShopIsDirectCity(const std::string& name) { return JQAdressPickerItem::isDirectCityForName(name); }

QVShopAddressView::QVShopAddressView(CGRect frame) : UIView(frame) {}

// Runs once; later calls return at the flag. It is kept out of the constructor because
// shared_from_this works only once a shared_ptr owns the bar.
void QVShopAddressView::build() {
    if (built_) return;
    built_ = true;
    auto self = std::static_pointer_cast<QVShopAddressView>(shared_from_this());
    setBackgroundColor(UIColor::whiteColor());
    setClipsToBounds(true);
    addressImageView_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("shop_address_selection_ic", "QVShop"));
    addressLabel_ = std::make_shared<UILabel>();
    setStyleCode(addressLabel_, "14_black_medium");
    dropDownArrow_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("shop_drop_down_arrow_ic", "QVShop"));
    std::weak_ptr<QVShopAddressView> weak = self;
    for (const std::shared_ptr<UIView>& view :
         {std::static_pointer_cast<UIView>(addressImageView_), std::static_pointer_cast<UIView>(addressLabel_),
          std::static_pointer_cast<UIView>(dropDownArrow_)}) {
        // Labels and image views ignore touches by default in UIKit, so without this the tap would
        // not reach them.
        view->setUserInteractionEnabled(true);
        // The bar owns these views and they hold the block, so a strong capture would keep the bar
        // alive in a cycle.
        addTapActionWithBlock(view, [weak](UIGestureRecognizer&) {
            if (auto bar = weak.lock()) bar->clickAddressView();
        });
        addSubview(view);
    }
}

void QVShopAddressView::layoutSubviews() {
    build();
    UIView::layoutSubviews();
    const CGFloat h = bounds().size.height;
    addressImageView_->setFrame(CGRectMake(15, (h - 15) / 2, 15, 15));
    addressLabel_->sizeToFit();
    CGRect label = addressLabel_->frame();
    // The label starts at 36, after the 15 margin, the 15 icon and a gap of 6. With a label 60
    // wide the arrow lands at 36 + 60 + 4 = 100; in a bar 44 high its top is (44 - 5) / 2 = 19.5.
    label.origin.x = 15 + 15 + 6;
    label.origin.y = (h - label.size.height) / 2;
    addressLabel_->setFrame(label);
    dropDownArrow_->setFrame(CGRectMake(label.origin.x + label.size.width + 4, (h - 5) / 2, 9, 5));
}

void QVShopAddressView::setAddressStr(const std::optional<std::string>& text) {
    build();
    addressLabel_->setText(text.value_or(""));
    // The arrow's place depends on the label's width, so a new text needs a new layout.
    setNeedsLayout();
}

std::string QVShopAddressView::text() const { return addressLabel_ ? addressLabel_->text() : ""; }

void QVShopAddressView::setAddressProvinceCity(const std::string& provinceName, const std::string& cityName) {
    if (provinceName.empty()) return;
    provinceName_ = provinceName;
    if (QVShopIsDirectCity(provinceName)) {
        setAddressStr(provinceName);
    } else if (!cityName.empty()) {
        cityName_ = cityName;
        setAddressStr(provinceName + cityName);
    } else {
        setAddressStr(provinceName);
    }
}

void QVShopAddressView::clickAddressView() {
    QVShopStatistics::recordEvent("click_selectshop_selectcity");
    // The last picker choice wins over the shown names.
    std::string province = !pickedProvince_.empty() ? pickedProvince_ : provinceName_;
    // Tests the picked province, not the picked city, so both names come from the same pair: a
    // province picked without a city is not joined to the screen's earlier city.
    std::string city = !pickedProvince_.empty() ? pickedCity_ : cityName_;
    if (QVShopIsDirectCity(province)) city.clear();
    if (pickerOpener_) pickerOpener_(province, city);
}

void QVShopAddressView::addressPickerDidSelectProvinceCity(const std::string& provinceName, const std::string& cityName) {
    pickedProvince_ = provinceName;
    pickedCity_ = cityName;
    auto delegate = delegate_.lock();
    if (QVShopIsDirectCity(provinceName)) {
        setAddressStr(provinceName);
        // The delegate gets a municipality's name as both province and city, whatever second level
        // the picker returned; pickedCity_ still keeps that level.
        if (delegate) delegate->didSelectProvinceCity(provinceName, provinceName);
    } else {
        setAddressStr(provinceName + cityName);
        if (delegate) delegate->didSelectProvinceCity(provinceName, cityName);
    }
    if (provinceName.empty()) {
        QVLog(3, "QVShop", "didSelectProvince error!");
        Bugly::reportError(NSError::errorWithDomain("didSelectProvince error!", 200));
    }
}
