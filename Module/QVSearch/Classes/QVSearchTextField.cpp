/*
 * Provides the rounded search box with an icon at the left and a clear button at the right. The
 * constructor builds and places the subviews, while create connects the button, so a field made
 * without create has a button that does nothing. A tap on the button is passed to the search
 * delegate. Later layouts move the button to follow the field's width, and one rectangle serves
 * text, editing and placeholder.
 */
#include "QVSearch/Classes/QVSearchTextField.h"

#include "JQStyle/JQStyleSpec.h"
#include "QVSearch/Classes/QVSearchImages.h"

OBJC_REGISTER(QVSearchTextField);

namespace {
constexpr CGFloat kIconSide = 14;
constexpr CGFloat kClearRight = 9;
}  // namespace

QVSearchTextField::QVSearchTextField(CGRect frame) : UITextField(frame) {
    setClipsToBounds(true);
    setBackgroundColor(UIColor::colorWithRed(237 / 255.0, 237 / 255.0, 237 / 255.0, 1));
    setOpaque(true);
    layer()->setCornerRadius(16);
    setReturnKeyType(UIReturnKeyType::Search);
    if (auto font = JQStyleSpec::fontWithCode("14_black_regular")) setFont(*font);
    setTextColor(JQStyleSpec::colorWithCode("14_black_regular"));
    const CGFloat height = frame.size.height;
    imageView_ = std::make_shared<UIImageView>(QVSearchImageNamed("search_home_searchbox_ic"));
    imageView_->setFrame(CGRectMake(10, (height - kIconSide) / 2, kIconSide, kIconSide));
    addSubview(imageView_);
    clearBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    clearBtn_->setBackgroundImage(QVSearchImageNamed("search_home_search_clear_nor"), UIControlStateNormal);
    clearBtn_->setBackgroundImage(QVSearchImageNamed("search_home_search_clear_sel"), UIControlStateHighlighted);
    clearBtn_->setFrame(CGRectMake(frame.size.width - kClearRight - kIconSide, (height - kIconSide) / 2, kIconSide, kIconSide));
    clearBtn_->setAccessibilityLabel(kClearLabel);
    clearBtn_->setHidden(true);
    addSubview(clearBtn_);
}

std::shared_ptr<QVSearchTextField> QVSearchTextField::create(CGRect frame) {
    auto field = std::make_shared<QVSearchTextField>(frame);
    std::weak_ptr<QVSearchTextField> weak = field;
    // The action needs a weak pointer to the field, which exists only after make_shared. A strong
    // one would form a ring, as the field owns the button and the button holds the action.
    field->clearBtn_->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto f = weak.lock()) f->clearTextField();
        },
        UIControlEventTouchUpInside);
    return field;
}

void QVSearchTextField::setSearchPlaceHolder(const std::optional<std::string>& placeHolder) {
    // No value keeps the present placeholder; an empty string replaces it.
    if (!placeHolder) return;
    setAttributedPlaceholder(
        NSAttributedString(*placeHolder, JQStyleSpec::getAttributesWithCode("14_gray2_regular").value_or(NSAttributes{})));
}

void QVSearchTextField::clearTextField() {
    // The text is not changed here; the delegate is only told of the tap.
    if (auto d = searchDelegate()) d->didClickTheClearButton();
}

void QVSearchTextField::layoutSubviews() {
    UITextField::layoutSubviews();
    // The field changes width with the bar's layout.
    const CGSize size = bounds().size;
    // In a field 300 pt wide the button starts at 300 - 9 - 14 = 277. The icon keeps its frame
    // from the constructor.
    clearBtn_->setFrame(
        CGRectMake(size.width - kClearRight - kIconSide, (size.height - kIconSide) / 2, kIconSide, kIconSide));
}

CGRect QVSearchTextField::textRectForBounds(CGRect bounds) const {
    // The inset is taken from both sides, so the width shrinks by twice its value.
    return CGRectMake(bounds.origin.x + kTextInset, bounds.origin.y, bounds.size.width - 2 * kTextInset,
                      bounds.size.height);
}
// Using the same rectangle keeps the text from shifting when editing begins.
CGRect QVSearchTextField::editingRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }
CGRect QVSearchTextField::placeholderRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }
