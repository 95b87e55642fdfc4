/*
 * Keeps a button's titles, colours and images per control state and shows the current state's
 * values in subviews made on demand. Setters change a map and call contentDidChange, which runs
 * updateContent and then asks for layout and drawing. updateContent copies the values into the
 * label and image views, and must run before anything is measured, since titleSize reads the label
 * itself. Layout and hit testing follow from there: contentRects places image and title side by
 * side, while hit tests take a detour through the method table.
 */
#include "UIKit/UIButton.h"

#include <algorithm>
#include <cmath>

OBJC_REGISTER(UIButton, [](objc::Class* cls) {
    cls->addInstanceMethod("hitTest:withEvent:", objc::IMP::of<std::shared_ptr<UIView>(CGPoint, UIEvent*)>(
                                                     [](NSObject* self, CGPoint point, UIEvent* event) {
                                                         // Not the virtual: that is what sends this message.
                                                         return static_cast<UIButton*>(self)->UIView::hitTest(point, event);
                                                     }));
    // Key-value read (valueForKey): the title's label, as an object.
    cls->addInstanceMethod("titleLabel", objc::IMP::of<std::any()>([](NSObject* self) -> std::any {
                               return id(dynamic_cast<UIButton&>(*self).titleLabel());
                           }));
});

UIButton::UIButton() = default;

UIButton::UIButton(CGRect frame) : UIControl(frame) {}

UIButton::UIButton(std::shared_ptr<CALayer> layer, CGRect frame) : UIControl(std::move(layer), frame) {}

// Sends the message instead of testing directly, so that a replaced table entry is honoured; the
// entry registered above ends in UIView's own test.
std::shared_ptr<UIView> UIButton::hitTest(CGPoint point, UIEvent* event) {
    static const SEL selector = "hitTest:withEvent:";
    return objc::send<std::shared_ptr<UIView>(CGPoint, UIEvent*)>(this, selector, point, event);
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto button = std::make_shared<UIButton>();
    // Set before the label can be made: titleLabel picks the font size from the type once, when it
    // creates the label.
    button->type_ = type;
    return button;
}

// Looks for the exact state, then for the normal one. Combined states are not split: highlighted
// plus selected with no entry of its own goes straight to normal, even if selected has one. The
// pointer leads into the map and is good until that entry is erased; null means neither state has
// a value.
template <class T>
const T* UIButton::lookup(const std::map<UIControlState, T>& map, UIControlState state) {
    if (auto it = map.find(state); it != map.end()) return &it->second;
    if (auto it = map.find(UIControlStateNormal); it != map.end()) return &it->second;
    return nullptr;
}

void UIButton::setTitle(const std::string& title, UIControlState state) {
    // An empty title removes the entry, so the state falls back instead of showing blank. With
    // "Play" for normal and "Pause" for selected, clearing selected shows "Play" in both.
    if (title.empty()) {
        titles_.erase(state);
    } else {
        titles_[state] = title;
    }
    contentDidChange();
}

void UIButton::setTitleColor(std::optional<UIColor> color, UIControlState state) {
    if (color) {
        titleColors_[state] = *color;
    } else {
        titleColors_.erase(state);
    }
    contentDidChange();
}

void UIButton::setTitleShadowColor(std::optional<UIColor> color, UIControlState state) {
    if (color) {
        titleShadowColors_[state] = *color;
    } else {
        titleShadowColors_.erase(state);
    }
    contentDidChange();
}

std::optional<UIColor> UIButton::titleShadowColorForState(UIControlState state) const {
    if (const auto* c = lookup(titleShadowColors_, state)) return *c;
    return std::nullopt;
}

void UIButton::setAttributedTitle(std::optional<NSAttributedString> title, UIControlState state) {
    if (title && title->length() > 0) {
        attributedTitles_[state] = *title;
    } else {
        attributedTitles_.erase(state);
    }
    contentDidChange();
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) {
    if (image) {
        images_[state] = std::move(image);
    } else {
        images_.erase(state);
    }
    contentDidChange();
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state) {
    if (image) {
        backgroundImages_[state] = std::move(image);
    } else {
        backgroundImages_.erase(state);
    }
    contentDidChange();
}

std::string UIButton::titleForState(UIControlState state) const {
    const auto* t = lookup(titles_, state);
    return t ? *t : std::string();
}

// A colour set for the normal state also beats the disabled grey of system buttons, because lookup
// falls back to it before the type is considered.
UIColor UIButton::titleColorForState(UIControlState state) const {
    if (const auto* c = lookup(titleColors_, state)) return *c;
    if (type_ == UIButtonType::System) {
        if (state & UIControlStateDisabled) return UIColor::colorWithWhite(0.5, 0.5);
        return tintColor();
    }
    return UIColor::whiteColor();
}

std::optional<NSAttributedString> UIButton::attributedTitleForState(UIControlState state) const {
    const auto* t = lookup(attributedTitles_, state);
    return t ? std::optional<NSAttributedString>(*t) : std::nullopt;
}

std::shared_ptr<UIImage> UIButton::imageForState(UIControlState state) const {
    const auto* i = lookup(images_, state);
    return i ? *i : nullptr;
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(UIControlState state) const {
    const auto* i = lookup(backgroundImages_, state);
    return i ? *i : nullptr;
}

// Const, because getters and measuring may need the label; the member is mutable for that. It is
// assigned before updateContent runs, so the nested call finds it and does not make a second one.
// It starts hidden until there is a title to show.
const std::shared_ptr<UILabel>& UIButton::titleLabel() const {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setFont(UIFont::systemFontOfSize(type_ == UIButtonType::System ? 15 : 18));
        titleLabel_->setHidden(true);
        const_cast<UIButton*>(this)->addSubview(titleLabel_);
        updateContent();
    }
    return titleLabel_;
}

const std::shared_ptr<UIImageView>& UIButton::imageView() const {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        imageView_->setContentMode(UIViewContentMode::Center);
        imageView_->setHidden(true);
        auto self = const_cast<UIButton*>(this);
        // Keeps the stacking order of background, image, title, whichever is made first: the image
        // goes just above the background or else to the very back, and a background made later
        // goes in beneath it.
        if (backgroundView_) {
            self->insertSubviewAboveSubview(imageView_, backgroundView_);
        } else {
            self->insertSubviewAtIndex(imageView_, 0);
        }
        updateContent();
    }
    return imageView_;
}

const std::shared_ptr<UIImageView>& UIButton::kvBackgroundImageView() const {
    if (!backgroundView_) {
        backgroundView_ = std::make_shared<UIImageView>();
        backgroundView_->setHidden(true);
        const_cast<UIButton*>(this)->insertSubviewAtIndex(backgroundView_, 0);
        updateContent();
    }
    return backgroundView_;
}

void UIButton::contentDidChange() {
    updateContent();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

// The values are stored per state, so a state change can alter the text, the images and the
// button's size alike.
void UIButton::kvStateDidChange() { contentDidChange(); }

// Copies the current state's values into the subviews. The attributed title wins over the plain
// one. Creating a subview calls back into this method, which ends because the new view is already
// stored by then.
void UIButton::updateContent() const {
    // Subviews are made only once something is to be shown in them.
    const UIControlState s = state();
    auto attributed = attributedTitleForState(s);
    const std::string title = titleForState(s);
    if ((attributed || !title.empty()) && !titleLabel_) (void)titleLabel();
    if (titleLabel_) {
        if (attributed) {
            // An attributed title keeps its own colours.
            if (appliedAttributedTitle_ != attributed) {
                titleLabel_->setAttributedText(attributed);
                appliedAttributedTitle_ = attributed;
            }
        } else {
            // After an attributed title the label's text may equal the plain title and still carry
            // the old attributes, so the text is set again even when it compares equal.
            const bool wasAttributed = appliedAttributedTitle_.has_value();
            appliedAttributedTitle_.reset();
            if (titleLabel_->textColor() != titleColorForState(s)) titleLabel_->setTextColor(titleColorForState(s));
            if (wasAttributed || titleLabel_->text() != title) titleLabel_->setText(title);
        }
        titleLabel_->setHidden(!attributed && title.empty());
    }
    auto image = imageForState(s);
    if (image && !imageView_) (void)imageView();
    if (imageView_) {
        imageView_->setImage(image);
        imageView_->setHidden(!image);
    }
    auto background = backgroundImageForState(s);
    if (background && !backgroundView_) (void)kvBackgroundImageView();
    if (backgroundView_) {
        backgroundView_->setImage(background);
        backgroundView_->setHidden(!background);
    }
}

CGSize UIButton::titleSize() const {
    // A hidden label takes no room, so an image alone is centred without a gap.
    if (!titleLabel_ || titleLabel_->isHidden()) return CGSizeZero;
    return titleLabel_->sizeThatFits(CGSizeZero);
}

// Computes both frames as one row, image first. The edge insets shift the finished rectangles and
// do not shrink them, except for the height under vertical Fill. Either output pointer may be
// null.
void UIButton::contentRects(CGRect content, CGRect* imageRect, CGRect* titleRect) const {
    auto image = currentImage();
    CGSize is = image ? image->size() : CGSizeZero;
    CGSize ts = titleSize();
    const CGFloat avail = std::max<CGFloat>(0, content.size.width);
    // The image gets its width first and the title takes what is left. With 100 available, an
    // image of 20 and a title of 120, the title is cut to 80.
    if (is.width > avail) is.width = avail;
    if (is.width + ts.width > avail) ts.width = std::max<CGFloat>(0, avail - is.width);
    using H = UIControlContentHorizontalAlignment;
    using V = UIControlContentVerticalAlignment;
    const H h = contentHorizontalAlignment();
    // Fill stretches the title and leaves the image at its own width; a button without a title is
    // not stretched.
    if (h == H::Fill && ts.width > 0) ts.width = std::max<CGFloat>(0, avail - is.width);
    CGFloat x0;
    switch (h) {
        case H::Left:
        case H::Leading:
        case H::Fill: x0 = CGRectGetMinX(content); break;
        case H::Right:
        case H::Trailing: x0 = CGRectGetMaxX(content) - (is.width + ts.width); break;
        // Centres image and title as one block: in a content width of 100 from 0, an image of 20
        // and a title of 50 start at 15, so the title runs from 35 to 85.
        default: x0 = CGRectGetMidX(content) - (is.width + ts.width) / 2; break;
    }
    auto shiftX = [&](const UIEdgeInsets& in) -> CGFloat {
        switch (h) {
            case H::Left:
            case H::Leading:
            case H::Fill: return in.left;
            case H::Right:
            case H::Trailing: return -in.right;
            // Centred content moves by half the difference, so a left inset of 10 moves it by 5;
            // left-aligned content would move by the full 10.
            default: return (in.left - in.right) / 2;
        }
    };
    auto placeY = [&](CGFloat height, const UIEdgeInsets& in) -> std::pair<CGFloat, CGFloat> {
        switch (contentVerticalAlignment()) {
            case V::Top: return {CGRectGetMinY(content) + in.top, height};
            case V::Bottom: return {CGRectGetMaxY(content) - height - in.bottom, height};
            case V::Fill: return {CGRectGetMinY(content) + in.top, content.size.height - in.top - in.bottom};
            default: return {CGRectGetMidY(content) - height / 2 + (in.top - in.bottom) / 2, height};
        }
    };
    if (imageRect) {
        auto [y, hgt] = placeY(is.height, imageEdgeInsets_);
        *imageRect = CGRectMake(x0 + shiftX(imageEdgeInsets_), y, is.width, hgt);
    }
    if (titleRect) {
        auto [y, hgt] = placeY(ts.height, titleEdgeInsets_);
        *titleRect = CGRectMake(x0 + is.width + shiftX(titleEdgeInsets_), y, ts.width, hgt);
    }
}

CGRect UIButton::titleRectForContentRect(CGRect contentRect) const {
    CGRect r;
    contentRects(contentRect, nullptr, &r);
    return r;
}

CGRect UIButton::imageRectForContentRect(CGRect contentRect) const {
    CGRect r;
    contentRects(contentRect, &r, nullptr);
    return r;
}

void UIButton::layoutSubviews() {
    UIControl::layoutSubviews();
    // Brings the label and images up to date, and creates missing ones, before the rectangles
    // below are computed from them.
    updateContent();
    const CGRect content = contentRectForBounds(bounds());
    if (backgroundView_) backgroundView_->setFrame(backgroundRectForBounds(bounds()));
    if (imageView_) imageView_->setFrame(imageRectForContentRect(content));
    if (titleLabel_) titleLabel_->setFrame(titleRectForContentRect(content));
}

// The proposed size is ignored. An image of 20 by 20 and a title of 50 by 18, with content insets
// of 8 at the sides and 4 above and below, give 86 by 28. Title and image insets do not count.
CGSize UIButton::sizeThatFits(CGSize size) const {
    updateContent();
    auto image = currentImage();
    const CGSize is = image ? image->size() : CGSizeZero;
    const CGSize ts = titleSize();
    CGSize s = CGSizeMake(is.width + ts.width, std::max(is.height, ts.height));
    // The background image sets the size just when image and title together have none; otherwise
    // it is stretched or shrunk to the button.
    if (auto bg = currentBackgroundImage(); bg && s.width == 0 && s.height == 0) s = bg->size();
    s.width += contentEdgeInsets_.left + contentEdgeInsets_.right;
    s.height += contentEdgeInsets_.top + contentEdgeInsets_.bottom;
    return s;
}

// A label set explicitly wins, then the attributed title's plain text, then the title of the
// current state.
std::string UIButton::accessibilityLabel() const {
    std::string own = UIView::accessibilityLabel();
    if (!own.empty()) return own;
    if (auto a = currentAttributedTitle()) return a->string();
    return currentTitle();
}

std::string UIButton::description() const {
    std::string base = UIView::description();
    // Takes off the last character of the base text so that the title fits in before a new closing
    // bracket. The base text must not be empty.
    base.pop_back();
    return base + "; title = '" + accessibilityLabel() + "'>";
}
