/*
 * Builds one editor row that owns a text field, a text view and a switch, and shows the one its
 * type calls for. config ties the row to a shared address model and fills the input. Typed text
 * stays in the input until updateModelValueForSave copies it to the model, while the switch also
 * writes at once. A tap on the region row loads the region tree if needed and opens the sheet,
 * whose answer replaces four picker items and the label. The model gets that choice only through
 * updateModelValueForSave, so the owner calls it before reading the model.
 */
#include "QVAddressManager/Editor/QVAddressEditorTableViewCell.h"

#include <algorithm>

#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Views/UIView+JQRoundCorner.h"
#include "QVAddressManager/Database/QVAddressDB.h"
#include "QVAddressManager/QVAddressStyle.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVAddressEditorTableViewCell);

namespace {

constexpr CGFloat kTitleEnd = 95;       // title x 15 + width 80
// With the 12.5 margins above and below, this cap stops the detail row growing at 158.
constexpr CGFloat kMaxTextViewHeight = 133;

JQAdressPickerItemPtr emptyItem() { return std::make_shared<JQAdressPickerItem>(); }

// The id decides whether a level exists: without one the item stays blank and the name is dropped,
// so a stray name is neither shown nor saved again.
JQAdressPickerItemPtr itemFor(const std::optional<std::string>& id, const std::string& name) {
    auto item = emptyItem();
    if (id) {
        item->setName(name);
        item->setCode(*id);
    }
    return item;
}

// A null item and an item without a name both read as an empty string, so the label can join
// levels without checking them.
std::string nameOf(const JQAdressPickerItemPtr& item) { return item && item->name() ? *item->name() : ""; }

}  // namespace

// Makes the inputs of all row types once. Nothing here depends on the type, so config can later
// switch the row from one type to another by hiding and showing.
QVAddressEditorTableViewCell::QVAddressEditorTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(QVAddressColor("F8F8F8"));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    wrapper_ = std::make_shared<UIView>();
    wrapper_->setBackgroundColor(UIColor::whiteColor());
    contentView()->addSubview(wrapper_);
    tipsLabel_ = std::make_shared<UILabel>();
    tipsLabel_->setFont(QVAddressFont("14_regular", 14));
    tipsLabel_->setTextColor(QVAddressColor("333333"));
    wrapper_->addSubview(tipsLabel_);
    valueFieldWrapper_ = std::make_shared<UIView>();
    // The tap sits on the wrapper in every row type; editingDidBegin ignores it unless this is the
    // region row.
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addActionBlock([this](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerStateRecognized) editingDidBegin();
    });
    // The field itself still takes the touch and starts editing.
    tap->setCancelsTouchesInView(false);
    valueFieldWrapper_->addGestureRecognizer(tap);
    wrapper_->addSubview(valueFieldWrapper_);
    valueField_ = std::make_shared<QVMaxLengthTextField>();
    valueField_->setFont(QVAddressFont("14_regular", 14));
    valueField_->setTextColor(QVAddressColor("333333"));
    valueFieldWrapper_->addSubview(valueField_);
    // The text view gets its limit of 100 here, because configInput sets a limit only on the
    // single-line field. Keep it equal to inputLimitForType(3) and to the number in the row's
    // toast.
    valueView_ = QVMaxLengthTextView::create(CGRectZero, 100, std::string("街道、门牌号"), UIEdgeInsetsZero);
    valueView_->inputTextView()->setFont(QVAddressFont("14_regular", 14));
    valueView_->inputTextView()->setTextColor(QVAddressColor("333333"));
    valueView_->inputTextView()->setTextAlignment(NSTextAlignmentJustified);
    valueView_->placeHolderLabel()->setFont(QVAddressFont("14_regular", 14));
    valueView_->placeHolderLabel()->setTextColor(QVAddressColor("999999"));
    wrapper_->addSubview(valueView_);
    switchButton_ = std::make_shared<UISwitch>();
    // A flip reaches the model immediately; before config has supplied a model it is dropped.
    switchButton_->addActionForControlEvents(
        [this](UIControl&) {
            if (model_) model_->dft = switchButton_->isOn();
        },
        UIControlEventValueChanged);
    wrapper_->addSubview(switchButton_);
    seperatorLine_ = std::make_shared<UIView>();
    seperatorLine_->setBackgroundColor(QVAddressColor("F8F8F8"));
    wrapper_->addSubview(seperatorLine_);
}

std::string QVAddressEditorTableViewCell::titleFor(unsigned long type) {
    switch (type) {
        case 1: return "手机号";
        case 2: return "所在地区";
        case 3: return "详细地址";
        case 4: return "设为默认";
        default: return "姓名";
    }
}

// Rows 2 and 4 take no typed text and answer 0. Type 0 and any type above 4 fall to the default of
// 50, just as titleFor gives them the name title.
int32_t QVAddressEditorTableViewCell::inputLimitForType(unsigned long type) {
    switch (type) {
        case 1: return 11;
        case 2: return 0;
        case 3: return 100;
        case 4: return 0;
        default: return 50;
    }
}

// Can be called again on the same row, for instance when the model's content has been replaced.
// With a null model only the corner state changes; the earlier model, type and input stay.
void QVAddressEditorTableViewCell::config(const std::shared_ptr<QVAddressModel>& model, unsigned long cellType,
                                          std::function<void(CGFloat)> onChanged,
                                          const std::shared_ptr<UIView>& showToast, bool roundedTop,
                                          bool roundedBottom) {
    // Clears the corners of an earlier configuration; layoutSubviews draws the new ones from
    // isTop_ and isBottom_.
    wrapper_->layer()->setCornerRadius(0);
    removeCorner(*wrapper_);
    isTop_ = roundedTop;
    isBottom_ = roundedBottom;
    if (!model) return;
    model_ = model;
    cellType_ = cellType;
    tipsLabel_->setText(titleFor(cellType));
    configInput(cellType);
    // Installed after configInput has filled the text, so on the first config that fill has no
    // callback to report to.
    valueView_->inputTextView()->onContentSizeChanged = std::move(onChanged);
    seperatorLine_->setHidden(roundedBottom);
    valueField_->setToShowToastView(showToast);
    valueView_->setToShowToastView(showToast);
    setNeedsLayout();
}

void QVAddressEditorTableViewCell::valueFieldPlaceHolder(const std::string& placeHolder) {
    NSAttributes attributes;
    attributes.font = QVAddressFont("14_regular", 14);
    attributes.foregroundColor = QVAddressColor("999999");
    valueField_->setAttributedPlaceholder(NSAttributedString(placeHolder, attributes));
}

// Reads model_, so config must have stored it first.
void QVAddressEditorTableViewCell::configInput(unsigned long type) {
    // Puts back the defaults that some types change below. Without this a row that was once the
    // region row would keep its disabled field, and a former mobile row its number pad.
    valueField_->setHidden(false);
    valueField_->setEnabled(true);
    valueField_->setKeyboardType(UIKeyboardType::Default);
    valueView_->setHidden(true);
    switchButton_->setHidden(true);
    valueField_->setMaxLength(inputLimitForType(type));
    valueField_->setExceedToast("");
    switch (type) {
        case 0:
            valueFieldPlaceHolder("请填写收货人姓名");
            valueField_->setText(model_->name());
            valueField_->setExceedToast("字数已达上限50");
            break;
        case 1:
            valueField_->setKeyboardType(UIKeyboardType::NumberPad);
            valueFieldPlaceHolder("请填写收货人手机号");
            valueField_->setText(model_->mobile());
            break;
        case 2:
            // The four items must be rebuilt from the model before updateAddressLabel joins their
            // names.
            updateAddressShortInfo();
            // The field only displays the choice: disabled, it opens no keyboard, and the tap on
            // its wrapper brings up the sheet.
            valueField_->setEnabled(false);
            valueFieldPlaceHolder("请选择省市区县");
            updateAddressLabel();
            break;
        case 3:
            valueField_->setHidden(true);
            valueView_->setHidden(false);
            valueView_->setInputText(model_->address());
            valueView_->setExceedToast("字数已达上限100");
            break;
        case 4:
            valueField_->setHidden(true);
            valueView_->setHidden(true);
            switchButton_->setHidden(false);
            switchButton_->setOn(model_->isDefault());
            break;
        default: break;
    }
}

// Overwrites the four items, so a choice made in the sheet but not yet written to the model is
// lost.
void QVAddressEditorTableViewCell::updateAddressShortInfo() {
    province_ = itemFor(model_->provinceId, model_->provinceName());
    city_ = itemFor(model_->cityId, model_->cityName());
    district_ = itemFor(model_->districtId, model_->districtName());
    town_ = itemFor(model_->townId, model_->townName());
}

void QVAddressEditorTableViewCell::updateAddressLabel() {
    const std::string provinceName = nameOf(province_);
    const std::string cityName = nameOf(city_);
    // A province and city of the same name are shown once: 北京市, 北京市, 朝阳区 gives 北京市朝阳区, while 广东省,
    // 深圳市, 南山区 keeps all three.
    std::string text = provinceName == cityName ? "" : provinceName;
    text += cityName + nameOf(district_) + nameOf(town_);
    valueField_->setText(text);
}

// Copies just the value this row type edits, so rows sharing one model do not overwrite each
// other's fields. Does nothing before config.
void QVAddressEditorTableViewCell::updateModelValueForSave() {
    if (!model_) return;
    switch (cellType_) {
        case 0: model_->setName(valueField_->text()); break;
        case 1: model_->setMobile(valueField_->text()); break;
        case 2: {
            // Id and name are written together. A blank level clears both, so choosing a region
            // without a town also removes the town of the earlier address.
            const auto level = [](const JQAdressPickerItemPtr& item, std::optional<std::string>& id, auto setName) {
                id = item ? item->code() : std::nullopt;
                setName(item && item->name() ? *item->name() : std::string());
            };
            level(province_, model_->provinceId, [this](std::string n) { model_->setProvinceName(n); });
            level(city_, model_->cityId, [this](std::string n) { model_->setCityName(n); });
            level(district_, model_->districtId, [this](std::string n) { model_->setDistrictName(n); });
            level(town_, model_->townId, [this](std::string n) { model_->setTownName(n); });
            break;
        }
        case 3: model_->setAddress(valueView_->inputText()); break;
        case 4: model_->dft = switchButton_->isOn(); break;
        default: break;
    }
}

// Missing levels become blank items rather than keeping the old ones, which would mix two regions.
// The model is left alone until updateModelValueForSave.
void QVAddressEditorTableViewCell::addressPickerDidSelectProvinceCityAreaTown(
    JQAddressPickerView*, const JQAdressPickerItemPtr& province, const JQAdressPickerItemPtr& city,
    const JQAdressPickerItemPtr& area, const JQAdressPickerItemPtr& town) {
    province_ = province ? province : emptyItem();
    city_ = city ? city : emptyItem();
    district_ = area ? area : emptyItem();
    town_ = town ? town : emptyItem();
    updateAddressLabel();
}

void QVAddressEditorTableViewCell::editingDidBegin() {
    if (cellType_ != 2) return;
    auto db = QVAddressDB::sharedDB();
    // Asks whether a tree was published, not whether it has entries: an empty list opens the sheet
    // at once, while nil after a failed load makes the next tap load again.
    if (db->addresses()) {
        showPicker();
        return;
    }
    auto top = JQRouter::instance()->topVisibleViewController();
    std::shared_ptr<UIView> host = top ? top->view() : nullptr;
    if (host) jq_showLoading(host);
    // The load may outlast the row, so the callback holds the row weakly. It keeps the host view
    // itself, so that loading is hidden on the view where it was shown even if another page is on
    // top by then.
    std::weak_ptr<QVAddressEditorTableViewCell> weak = self_as<QVAddressEditorTableViewCell>();
    db->fetchWithCallBack([weak, host] {
        if (host) jq_hideLoading(host);
        if (auto self = weak.lock()) self->showPicker();
    });
}

// Closes the keyboard first, then opens the sheet with the row's current items. After a failed
// load the tree is nil and the sheet gets an empty list.
void QVAddressEditorTableViewCell::showPicker() {
    if (auto window = UIApplication::keyWindow()) window->endEditing(true);
    const auto& tree = QVAddressDB::sharedDB()->addresses();
    auto picker = JQAddressPickerView::initWithDataSource(tree ? *tree : JQAdressPickerItemList{}, province_, city_,
                                                          district_, town_);
    picker->setDelegate(self_as<QVAddressEditorTableViewCell>());
    picker->show();
}

// For the detail row the height is settled first, since the card, switch and line below are placed
// from it.
void QVAddressEditorTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGFloat width = bounds().size.width;
    const CGFloat cardWidth = width - 30;
    if (cellType_ == 3) {
        // The detail row takes the height of its text view.
        const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
        const CGFloat height = std::min(kMaxTextViewHeight, valueView_->inputTextView()->toSize().height);
        // Starts at 100 and ends 12 short of the card's right edge when the row is as wide as the
        // screen: at 375 the width is 233, so it ends at 333 in a card of 345.
        valueView_->setFrame(CGRectMake(kTitleEnd + 5, 12.5, screenWidth - 142, height));
        CGRect frame = this->frame();
        const CGFloat rowHeight = 12.5 + height + 12.5;
        // A text height of 40 gives a row of 65. The frame is set only when the height differs, so
        // a settled row does not ask for layout again.
        if (frame.size.height != rowHeight) {
            frame.size.height = rowHeight;
            setFrame(frame);
        }
    }
    // Read after the possible resize above; an earlier value would leave the card at the old
    // height.
    const CGFloat height = bounds().size.height;
    wrapper_->setFrame(CGRectMake(15, 0, cardWidth, height));
    contentView()->setFrame(bounds());
    // A row in the middle of a card has no corner set and gets radius 0 and no clipping; a row
    // that is both top and bottom gets all four.
    unsigned corners = 0;
    if (isTop_) corners |= kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner;
    if (isBottom_) corners |= kCALayerMinXMaxYCorner | kCALayerMaxXMaxYCorner;
    wrapper_->layer()->setCornerRadius(corners ? 6 : 0);
    wrapper_->layer()->setMaskedCorners(corners);
    wrapper_->setClipsToBounds(corners != 0);
    tipsLabel_->setFrame(CGRectMake(15, 17.5, 80, 20));
    // Leaves 27 free on the right: in a card of 345 the field starts at 107, is 211 wide and ends
    // at 318.
    valueFieldWrapper_->setFrame(CGRectMake(kTitleEnd + 12, 17.5, cardWidth - (kTitleEnd + 12) - 12 - 15, 20));
    valueField_->setFrame(valueFieldWrapper_->bounds());
    const CGSize switchSize = switchButton_->sizeThatFits(CGSizeZero);
    switchButton_->setFrame(
        CGRectMake(cardWidth - 15 - switchSize.width, (height - switchSize.height) / 2, switchSize.width, switchSize.height));
    seperatorLine_->setFrame(CGRectMake(15, height - 1, cardWidth - 15, 1));
    // Runs last, when this row's frame is final, so the owner can place what lies beneath it.
    if (cellType_ == 3 && onLayout_) onLayout_();
}
