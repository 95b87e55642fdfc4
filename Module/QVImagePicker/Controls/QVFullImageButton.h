// The browser's full-image switch: a hidden "原图" button with its check
// image, the photo's data size beside it and a spinner while the pager
// scrolls. The button itself is never shown; the control only shows the
// state the grid passed in.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVFullImageButton : public UIView {
    OBJC_CLASS(QVFullImageButton, UIView)
public:
    // 28 high, half the screen width minus 20 wide.
    explicit QVFullImageButton(CGRect frame = CGRectZero);

    void addTarget(std::function<void()> action);
    // Width of "原图" in the system font of 13, plus 26.
    static CGFloat fullImageButtonWidth();
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    void setText(const std::string& text);
    // Only while selected: the spinner instead of the size text.
    void shouldAnimating(bool animating);

    const std::shared_ptr<UIButton>& fullImageButton() const { return fullImageButton_; }
    const std::shared_ptr<UILabel>& imageSizeLabel() const { return imageSizeLabel_; }
    const std::shared_ptr<UIActivityIndicatorView>& indicatorView() const { return indicatorView_; }

private:
    bool selected_ = false;
    std::shared_ptr<UIButton> fullImageButton_;
    std::shared_ptr<UILabel> imageSizeLabel_;
    std::shared_ptr<UIActivityIndicatorView> indicatorView_;
};
