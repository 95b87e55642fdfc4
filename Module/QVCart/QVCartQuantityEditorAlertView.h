// The "修改数量" panel: a number field between a minus and a plus area, and
// "取消" / "确定". The panel sets no limits of its own (the server's answer
// to the count request does): the number is the integer value of whatever
// the field holds (0 for an empty text or one that starts with no digits,
// saturating past the 64-bit range), plus always steps, minus steps only
// while the number is above 0, and "确定" reports the number, 0 included.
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

class QVCartQuantityEditorAlertView : public UIView {
    OBJC_CLASS(QVCartQuantityEditorAlertView, UIView)
public:
    static std::shared_ptr<QVCartQuantityEditorAlertView> initWithNumber(int64_t number);
    QVCartQuantityEditorAlertView() = default;

    static CGFloat viewWidth();
    static CGFloat viewHeight() { return 196; }

    int64_t number() const { return number_; }
    void setNumber(int64_t number);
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

private:
    void build();
    void showNumber();
    void applyStepperState();
    int64_t number_ = 0;
    std::weak_ptr<QVCartQuantityEditorAlertViewDelegate> delegate_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> bgImageView_;
    std::shared_ptr<UITextField> textField_;
    std::shared_ptr<UIView> minusView_, plusView_, horizontalLineView_, verticalLineView_;
    std::shared_ptr<UIButton> cancelBtn_, confirmBtn_;
};
