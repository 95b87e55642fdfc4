// The bar under the navigation bar of the shop screens: the chosen province
// and city, and a tap that lets the member pick another pair.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVShopAddressViewDelegate {
public:
    virtual ~QVShopAddressViewDelegate() = default;
    virtual void didSelectProvinceCity(const std::string& provinceName, const std::string& cityName) = 0;
};

// The four municipalities, whose province is also their city.
bool QVShopIsDirectCity(const std::string& provinceName);

class QVShopAddressView : public UIView {
    OBJC_CLASS(QVShopAddressView, UIView)
public:
    explicit QVShopAddressView(CGRect frame);
    static CGFloat addressViewHeight() { return 44; }

    void setDelegate(const std::shared_ptr<QVShopAddressViewDelegate>& delegate) { delegate_ = delegate; }
    // nil empties the label.
    void setAddressStr(const std::optional<std::string>& text);
    // Ignored for an empty province; a municipality shows its name alone,
    // else "<province><city>" (the province alone without a city).
    void setAddressProvinceCity(const std::string& provinceName, const std::string& cityName);
    std::string text() const;
    const std::string& provinceName() const { return provinceName_; }
    const std::string& cityName() const { return cityName_; }

    // A tap on the bar: opens the region picker (two levels) preset to the
    // last choice. `picker` is what the picker calls on confirmation.
    void clickAddressView();
    // The picker's confirmation (empty strings for a missing level).
    void addressPickerDidSelectProvinceCity(const std::string& provinceName, const std::string& cityName);

    // Who opens the picker: set by the screen (the region picker lives in
    // its own module); given the preset names and the bar.
    using PickerOpener = std::function<void(const std::string& provinceName, const std::string& cityName)>;
    void setPickerOpener(PickerOpener opener) { pickerOpener_ = std::move(opener); }

    void layoutSubviews() override;

private:
    std::weak_ptr<QVShopAddressViewDelegate> delegate_;
    std::shared_ptr<UIImageView> addressImageView_;
    std::shared_ptr<UILabel> addressLabel_;
    std::shared_ptr<UIImageView> dropDownArrow_;
    std::string provinceName_, cityName_;
    std::string pickedProvince_, pickedCity_;
    PickerOpener pickerOpener_;
    bool built_ = false;
    void build();
};
