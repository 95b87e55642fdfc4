/*
 * Builds a half-transparent black overlay with a fixed-size rounded card in its middle, all in the
 * constructor. Constraints keep the card centred when the overlay is resized. The caption is
 * created without text, which the owner sets through label().
 */
#include "JQUI/Feedback/JQQueuingLoadingView.h"

#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "UIKit/KVLayout.h"

OBJC_REGISTER(JQQueuingLoadingView);

JQQueuingLoadingView::JQQueuingLoadingView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::colorWithWhite(0, 0.5));

    containerView_ = std::make_shared<UIView>();
    containerView_->layer()->setCornerRadius(10);
    containerView_->setClipsToBounds(true);
    addSubview(containerView_);
    KVLayout::make(containerView_, [](KVConstraintMaker& m) {
        m.size.equalTo(CGSizeMake(180, 190));
        m.center.equalToSuperview();
    });

    loadingView_ = std::make_shared<UIImageView>();
    loadingView_->setBackgroundColor(UIColor::whiteColor());
    const std::string path = jqfeedback::resourcePath("system_busy", "gif", "JQUI");
    // Without the resource the image view stays a plain white card.
    if (!path.empty()) loadingView_->setImage(jqfeedback::animatedImageWithGIFFile(path));
    containerView_->addSubview(loadingView_);
    KVLayout::make(loadingView_, [](KVConstraintMaker& m) {
        m.size.equalTo(CGSizeMake(180, 190));
        m.top.equalToSuperview();
        m.centerX.equalToSuperview();
    });

    // Added after the image view, which fills the whole card, so that the caption is drawn on top
    // of it.
    label_ = jqfeedback::loadingCaption(1);
    containerView_->addSubview(label_);
    KVLayout::make(label_, [](KVConstraintMaker& m) {
        m.bottom.equalToSuperview().offset(-12);
        m.centerX.equalToSuperview();
    });
}
