// The search field: a grey field with round ends, a magnifier at the left
// and its own clear button at the right (hidden at first); text keeps 29 pt
// clear of both. The clear button only tells the delegate: the screen
// decides what clearing means (it also brings the history back).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UITextField.h"

class QVSearchTextFieldDelegate {
public:
    virtual ~QVSearchTextFieldDelegate() = default;
    virtual void didClickTheClearButton() = 0;
};

class QVSearchTextField : public UITextField {
    OBJC_CLASS(QVSearchTextField, UITextField)
public:
    static constexpr CGFloat kTextInset = 29;
    static constexpr const char* kClearLabel = "清除";

    explicit QVSearchTextField(CGRect frame);
    // Two steps: the clear button's action reaches the field weakly.
    static std::shared_ptr<QVSearchTextField> create(CGRect frame);

    // A text sets the styled placeholder ("14_gray2_regular"); nothing leaves it as it is.
    void setSearchPlaceHolder(const std::optional<std::string>& placeHolder);
    void clearTextField();

    const std::shared_ptr<UIButton>& clearBtn() const { return clearBtn_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    std::shared_ptr<QVSearchTextFieldDelegate> searchDelegate() const { return searchDelegate_.lock(); }
    void setSearchDelegate(const std::shared_ptr<QVSearchTextFieldDelegate>& d) { searchDelegate_ = d; }

    void layoutSubviews() override;
    CGRect textRectForBounds(CGRect bounds) const override;
    CGRect editingRectForBounds(CGRect bounds) const override;
    CGRect placeholderRectForBounds(CGRect bounds) const override;

private:
    std::shared_ptr<UIButton> clearBtn_;
    std::shared_ptr<UIImageView> imageView_;
    std::weak_ptr<QVSearchTextFieldDelegate> searchDelegate_;
};
