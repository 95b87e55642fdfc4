// The "修改数量" panel: a number field between a minus and a plus area, and
// "取消" / "确定". The number stays between 1 and the line's limit: the field
// takes digits only, a typed value over the limit becomes the limit (so a
// long run of digits can never wrap into a negative count), minus stops at
// 1 and plus at the limit, and "确定" with an empty field is refused with a
// message instead of reporting 0.
#pragma once

#include <cstdint>
#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIView.h"

class QVCartQuantityEditorAlertViewDelegate {
public:
    virtual ~QVCartQuantityEditorAlertViewDelegate() = default;
    virtual void didClickCancelBtn() = 0;
    virtual void didClickConfirmBtn(int64_t number) = 0;
};

class QVCartQuantityEditorAlertView : public UIView, public UITextFieldDelegate {
    OBJC_CLASS(QVCartQuantityEditorAlertView, UIView)
public:
    // The largest number a report carries (the count travels as a 32-bit
    // integer to the cart).
    static constexpr int64_t kMaximumNumber = 2147483647;
    static constexpr const char* kEmptyNumberMessage = "请输入购买数量";

    // limit <= 0: kMaximumNumber.
    static std::shared_ptr<QVCartQuantityEditorAlertView> initWithNumber(int64_t number, int64_t limit = 0);
    QVCartQuantityEditorAlertView() = default;

    static CGFloat viewWidth();
    static CGFloat viewHeight() { return 196; }

    int64_t number() const { return number_; }
    void setNumber(int64_t number);
    int64_t limit() const { return limit_; }
    void setDelegate(const std::shared_ptr<QVCartQuantityEditorAlertViewDelegate>& d) { delegate_ = d; }

    void minusViewTapped();
    void plusViewTapped();
    void textFieldChanged();
    void clickCancelBtn();
    void clickConfirmBtn();

    const std::shared_ptr<UITextField>& textField() const { return textField_; }
    const std::shared_ptr<UIImageView>& bgImageView() const { return bgImageView_; }
    const std::shared_ptr<UIView>& minusView() const { return minusView_; }
    const std::shared_ptr<UIView>& plusView() const { return plusView_; }
    const std::shared_ptr<UIButton>& cancelBtn() const { return cancelBtn_; }
    const std::shared_ptr<UIButton>& confirmBtn() const { return confirmBtn_; }

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;

private:
    void build();
    void showNumber();
    void applyStepperState();
    int64_t number_ = 1;
    int64_t limit_ = kMaximumNumber;
    std::weak_ptr<QVCartQuantityEditorAlertViewDelegate> delegate_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> bgImageView_;
    std::shared_ptr<UITextField> textField_;
    std::shared_ptr<UIView> minusView_, plusView_, horizontalLineView_, verticalLineView_;
    std::shared_ptr<UIButton> cancelBtn_, confirmBtn_;
};
