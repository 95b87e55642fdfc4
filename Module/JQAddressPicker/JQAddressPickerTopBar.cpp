/*
 * Shows a title, a close image and a row of region tabs, and keeps the chosen province, city, area
 * and town. A newly set level clears the levels below it, so choices have to be set from the
 * province downwards. The tab texts follow the choice, with a prompt on the next tab when there is
 * something to choose there. Taps change no choice here; they are passed to the delegate.
 */
#include "JQAddressPicker/JQAddressPickerTopBar.h"

#include <algorithm>

#include "Graphics/UIFont.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(JQAddressPickerTopBar);

namespace {

constexpr const char* kChoosePrompt = "请选择";

// Two items name the same region when both have a code and the codes are
// equal; two missing codes never match.
bool sameCode(const JQAdressPickerItemPtr& a, const JQAdressPickerItemPtr& b) {
    return a && b && a->code() && b->code() && *a->code() == *b->code();
}

bool hasName(const JQAdressPickerItemPtr& item) { return item && item->name() && !item->name()->empty(); }
bool hasChildren(const JQAdressPickerItemPtr& item) { return item && item->children() && !item->children()->empty(); }

}  // namespace

JQAddressPickerTopBar::JQAddressPickerTopBar(CGRect frame) : UIView(frame) {
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setText(kTitle);
    titleLabel_->setFont(UIFont::systemFontOfSize(18));
    titleLabel_->setTextColor(UIColor_colorWithHexString("333333", 1));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(titleLabel_);

    closeImageView_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("close_1_ic", "JQAddressPicker"));
    closeImageView_->setUserInteractionEnabled(true);
    closeImageView_->setAccessibilityLabel("close");
    auto closeTap = std::make_shared<UITapGestureRecognizer>();
    closeTap->addActionBlock([this](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerStateRecognized) closeAction();
    });
    closeImageView_->addGestureRecognizer(closeTap);
    addSubview(closeImageView_);

    provinceLabel_ = makeTab(0, true);
    cityLabel_ = makeTab(1, true);
    areaLabel_ = makeTab(2, true);
    // Has to come after the three tabs, since it writes to their labels. It also makes the town
    // tab through townLabel(), which gives labels_ the order province, city, area, town.
    setProvince(nullptr);
}

// The tag is both the index that focusAtIndex compares and the type the delegate receives for a
// tap. Without takesTaps the label gets no recognizer, as for the town tab.
std::shared_ptr<UILabel> JQAddressPickerTopBar::makeTab(long tag, bool takesTaps) {
    auto label = std::make_shared<UILabel>();
    label->setTag(tag);
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextColor(UIColor_colorWithHexString("333333", 1));
    label->setLineBreakMode(NSLineBreakByTruncatingTail);
    if (takesTaps) {
        label->setUserInteractionEnabled(true);
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addActionBlock([this, tag](UIGestureRecognizer& r) {
            if (r.state() == UIGestureRecognizerStateRecognized) adminLevelLabelDidClick(tag);
        });
        label->addGestureRecognizer(tap);
    }
    addSubview(label);
    // The order of insertion is the order from left to right in layoutSubviews.
    labels_.push_back(label);
    return label;
}

const std::shared_ptr<UILabel>& JQAddressPickerTopBar::townLabel() {
    if (!townLabel_) townLabel_ = makeTab(3, false);
    return townLabel_;
}

void JQAddressPickerTopBar::setTabText(const std::shared_ptr<UILabel>& label, const std::string& text) {
    label->setText(text);
    // Tab widths depend on their texts, so a changed text moves the tabs to its right as well.
    setNeedsLayout();
}

std::string JQAddressPickerTopBar::provincePrompt() const { return style_ == 1 ? "请选择省市" : kChoosePrompt; }

void JQAddressPickerTopBar::setProvince(const JQAdressPickerItemPtr& province) {
    // Setting the same region again keeps the city, area and town already chosen. A null province
    // or one without a code does not match, so it resets everything below.
    if (province_ && sameCode(province, province_)) return;
    province_ = province;
    city_ = area_ = town_ = nullptr;
    if (hasName(province)) {
        setTabText(provinceLabel_, *province->name());
        // In style 1 a province that answers true to isDirectCityForQV() gets no city prompt, even
        // when it has children.
        const bool municipalityOfShopStyle = style_ == 1 && province->isDirectCityForQV();
        setTabText(cityLabel_, hasChildren(province) && !municipalityOfShopStyle ? kChoosePrompt : "");
    } else {
        setTabText(provinceLabel_, provincePrompt());
        setTabText(cityLabel_, "");
    }
    setTabText(areaLabel_, "");
    setTabText(townLabel(), "");
}

void JQAddressPickerTopBar::setCity(const JQAdressPickerItemPtr& city) {
    if (city_ && sameCode(city, city_)) return;
    city_ = city;
    area_ = town_ = nullptr;
    setTabText(cityLabel_, city && city->name() ? *city->name() : "");
    // Only style 0 goes on to the area, so in other styles the tab stays empty even when the city
    // has children.
    setTabText(areaLabel_, style_ == 0 && hasChildren(city) ? kChoosePrompt : "");
    setTabText(townLabel(), "");
}

void JQAddressPickerTopBar::setArea(const JQAdressPickerItemPtr& area) {
    // Style 1 shows no area or town: the texts are emptied and the item passed in is not stored.
    if (style_ == 1) {
        setTabText(areaLabel_, "");
        setTabText(townLabel(), "");
        return;
    }
    if (area_ && sameCode(area, area_)) return;
    area_ = area;
    town_ = nullptr;
    setTabText(areaLabel_, area && area->name() ? *area->name() : "");
    setTabText(townLabel(), hasChildren(area) ? kChoosePrompt : "");
}

void JQAddressPickerTopBar::setTown(const JQAdressPickerItemPtr& town) {
    if (style_ == 1) {
        setTabText(townLabel(), "");
        return;
    }
    // No comparison with the old town is needed, because there is no lower level whose choice
    // could be lost.
    town_ = town;
    setTabText(townLabel(), town && town->name() ? *town->name() : "");
}

void JQAddressPickerTopBar::focusAtIndex(unsigned long index) {
    focused_ = index;
    const UIColor focusedColour = UIColor_colorWithHexString("CF2D26", 1);
    const UIColor otherColour = UIColor_colorWithHexString(canSelectOtherAdminLevel_ ? "333333" : "7F7F7F", 1);
    // Makes sure that the town tab exists before the loop, as creating it appends to labels_. An
    // index that matches no tag leaves each tab in the other colour.
    townLabel();
    for (const auto& label : labels_)
        label->setTextColor(static_cast<unsigned long>(label->tag()) == index ? focusedColour : otherColour);
}

void JQAddressPickerTopBar::adminLevelLabelDidClick(long tag) {
    // While other levels may not be selected, a tap on a tab is dropped before it reaches the
    // delegate.
    if (!canSelectOtherAdminLevel_) return;
    if (auto d = delegate()) d->addressPickerTopBarDidTapType(static_cast<unsigned long>(tag));
}

void JQAddressPickerTopBar::closeAction() {
    if (auto d = delegate()) d->addressPickerTopBarDidExecuteCloseAction();
}

void JQAddressPickerTopBar::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat width = bounds().size.width;
    const CGSize titleSize = titleLabel_->sizeThatFits(CGSizeMake(width, 26));
    titleLabel_->setFrame(CGRectMake((width - titleSize.width) / 2, 17, titleSize.width, 26));
    // Centres the 20-point image on the 26-point title row: 17 + 3 = 20 from the top, with 15
    // points left on the right.
    closeImageView_->setFrame(CGRectMake(width - 15 - 20, 17 + (26 - 20) / 2.0, 20, 20));
    CGFloat x = 21.5;
    const CGFloat top = 17 + 26 + 36;
    for (const auto& label : labels_) {
        // A long name is held to kLabelWidth and cut with an ellipsis, so it cannot push the later
        // tabs away without limit.
        const CGFloat w = std::min(kLabelWidth, label->sizeThatFits(CGSizeMake(kLabelWidth, 20)).width);
        label->setFrame(CGRectMake(x, top, w, 20));
        // Tabs 40 and 60 wide start at 21.5 and 83, and the next one at 164.5. A tab of zero width
        // still adds its gap of 21.5.
        x += w + 21.5;
    }
}
