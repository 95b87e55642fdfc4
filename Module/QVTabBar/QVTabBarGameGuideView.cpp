/*
 * Shows a still text image with an arrow image centred below it. The getters make the two image
 * views on demand, and the arrow getter reads the text view's frame, so the text view comes into
 * being first whichever is asked for. The constructor adds both as subviews, and defaultView then
 * sizes the container from their frames. The subview frames come from the constants above, not
 * from the frame passed in.
 */
#include "QVTabBar/QVTabBarGameGuideView.h"

#include "Graphics/ImageIO.h"
#include "Foundation/NSFileManager.h"

OBJC_REGISTER(QVTabBarGameGuideView);

namespace {
constexpr CGFloat kTextWidth = 112.5;
constexpr CGFloat kTextHeight = 46;
constexpr CGFloat kArrowWidth = 15;
constexpr CGFloat kArrowHeight = 20;
constexpr CGFloat kArrowGap = 1.5;

// The main bundle's "tab_game_arrorw_gif_ic.gif", all frames, or nullptr.
std::shared_ptr<UIImage> arrowAnimation() {
    // A missing resource, unreadable data or a source with no frames gives nullptr; the arrow view
    // then keeps its place in the layout but has no image.
    auto path = NSBundle::mainBundle()->pathForResource("tab_game_arrorw_gif_ic", "gif");
    if (!path) return nullptr;
    auto data = NSFileManager::defaultManager()->contentsAtPath(*path);
    auto source = data ? CGImageSource::createWithData(*data) : nullptr;
    if (!source || source->count() == 0) return nullptr;
    std::vector<std::shared_ptr<UIImage>> frames;
    double duration = 0;
    for (size_t i = 0; i < source->count(); ++i) {
        frames.push_back(UIImage::imageWithCGImage(source->imageAtIndex(i), UIImage::preferredScale()));
        // The delays are added up because the animated image takes one duration for the whole
        // loop, not one for each frame.
        duration += source->delayTimeAtIndex(i);
    }
    return frames.size() == 1 ? frames.front() : UIImage::animatedImageWithImages(frames, duration);
}
}  // namespace

QVTabBarGameGuideView::QVTabBarGameGuideView(CGRect frame) : UIView(frame) {
    addSubview(textImageView());
    addSubview(arrowImageView());
    // With interaction off, a touch on either picture goes to the guide view itself, not to the
    // image view.
    textImageView()->setUserInteractionEnabled(false);
    arrowImageView()->setUserInteractionEnabled(false);
}

std::shared_ptr<QVTabBarGameGuideView> QVTabBarGameGuideView::defaultView() {
    auto view = std::make_shared<QVTabBarGameGuideView>();
    CGRect frame = view->frame();
    // The arrow ends at 46 + 1.5 + 20 = 67.5, so the size becomes 112.5 x 67.5 while the origin is
    // kept.
    frame.size = CGSizeMake(view->textImageView()->frame().size.width, CGRectGetMaxY(view->arrowImageView()->frame()));
    view->setFrame(frame);
    return view;
}

const std::shared_ptr<UIImageView>& QVTabBarGameGuideView::textImageView() const {
    if (!textImageView_) {
        textImageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, kTextWidth, kTextHeight));
        textImageView_->setImage(UIImage::imageNamed("tab_game_text_ic"));
    }
    return textImageView_;
}

const std::shared_ptr<UIImageView>& QVTabBarGameGuideView::arrowImageView() const {
    if (!arrowImageView_) {
        const CGRect text = textImageView()->frame();
        // The arrow's x is (112.5 - 15) / 2 = 48.75 and its y is 46 + 1.5 = 47.5.
        arrowImageView_ = std::make_shared<UIImageView>(
            CGRectMake((text.size.width - kArrowWidth) / 2, CGRectGetMaxY(text) + kArrowGap, kArrowWidth, kArrowHeight));
        arrowImageView_->setImage(arrowAnimation());
    }
    return arrowImageView_;
}
