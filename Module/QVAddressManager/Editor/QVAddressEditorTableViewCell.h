// One input row of the address editor: consignee name (0), mobile (1),
// region (2, chosen with the region sheet), detail address (3, a growing
// text view) or the default switch (4). It fills itself from the edited
// address and writes its value back on request.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "JQAddressPicker/JQAddressPickerView.h"
#include "QVAddressManager/Model/QVAddressModel.h"
#include "QVAddressManager/Widgets/QVMaxLengthTextField.h"
#include "QVAddressManager/Widgets/QVMaxLengthTextView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITableViewCell.h"

// The owner creates the row, calls config, and calls updateModelValueForSave when it needs the
// values. As the sheet's delegate the row receives the chosen region itself.
class QVAddressEditorTableViewCell : public UITableViewCell, public JQAddressPickerViewDelegate {
    OBJC_CLASS(QVAddressEditorTableViewCell, UITableViewCell)
public:
    QVAddressEditorTableViewCell() : QVAddressEditorTableViewCell(UITableViewCellStyle::Default, "QVAddressEditorTableViewCell") {}
    QVAddressEditorTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static std::string titleFor(unsigned long type);
    static int32_t inputLimitForType(unsigned long type);

    // The model is shared, not copied, so the row later writes into the caller's object. onChanged
    // goes to the detail text view, and showToast is the view handed to both text inputs for their
    // toasts. A row rounded at the bottom hides its separator.
    void config(const std::shared_ptr<QVAddressModel>& model, unsigned long cellType,
                std::function<void(CGFloat)> onChanged, const std::shared_ptr<UIView>& showToast, bool roundedTop,
                bool roundedBottom);
    // Call before validating or sending the model; until then it lacks typed text and a newly
    // chosen region.
    void updateModelValueForSave();

    // JQAddressPickerViewDelegate
    void addressPickerDidSelectProvinceCityAreaTown(JQAddressPickerView* picker, const JQAdressPickerItemPtr& province,
                                                    const JQAdressPickerItemPtr& city, const JQAdressPickerItemPtr& area,
                                                    const JQAdressPickerItemPtr& town) override;

    void editingDidBegin();
    void showPicker();
    void updateAddressLabel();
    // Rebuilds the four region items from the model; call updateAddressLabel afterwards to show
    // them.
    void updateAddressShortInfo();

    const std::shared_ptr<QVAddressModel>& model() const { return model_; }
    unsigned long cellType() const { return cellType_; }
    const std::shared_ptr<UIView>& wrapper() const { return wrapper_; }
    const std::shared_ptr<UIView>& seperatorLine() const { return seperatorLine_; }
    const std::shared_ptr<UILabel>& tipsLabel() const { return tipsLabel_; }
    const std::shared_ptr<UIView>& valueFieldWrapper() const { return valueFieldWrapper_; }
    const std::shared_ptr<QVMaxLengthTextField>& valueField() const { return valueField_; }
    const std::shared_ptr<QVMaxLengthTextView>& valueView() const { return valueView_; }
    const std::shared_ptr<UISwitch>& switchButton() const { return switchButton_; }
    const JQAdressPickerItemPtr& province() const { return province_; }
    const JQAdressPickerItemPtr& city() const { return city_; }
    const JQAdressPickerItemPtr& district() const { return district_; }
    const JQAdressPickerItemPtr& town() const { return town_; }
    bool isTop() const { return isTop_; }
    bool isBottom() const { return isBottom_; }
    // The block runs at the end of each layout of the detail row (type 3) and is not used by other
    // types.
    void setOnLayout(std::function<void()> block) { onLayout_ = std::move(block); }

    void layoutSubviews() override;

private:
    void configInput(unsigned long type);
    void valueFieldPlaceHolder(const std::string& placeHolder);

    std::shared_ptr<QVAddressModel> model_;
    // Selects the input shown, the value saved and the layout; 0, the name row, until config sets
    // it.
    unsigned long cellType_ = 0;
    std::shared_ptr<UIView> wrapper_, seperatorLine_, valueFieldWrapper_;
    std::shared_ptr<UILabel> tipsLabel_;
    std::shared_ptr<QVMaxLengthTextField> valueField_;
    std::shared_ptr<QVMaxLengthTextView> valueView_;
    std::shared_ptr<UISwitch> switchButton_;
    // The region as currently shown, possibly newer than the model's. Null until the row is
    // configured as type 2 or the sheet answers; after that, missing levels are blank items.
    JQAdressPickerItemPtr province_, city_, district_, town_;
    // Kept from config because the corners are applied at layout time.
    bool isTop_ = false, isBottom_ = false;
    std::function<void()> onLayout_;
};
