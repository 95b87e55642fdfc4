/*
 * Builds and lays out the card screen's content and passes its touches on to a delegate. create()
 * makes the subviews once; after that updateCardImage and clearCardImage change texts, pictures,
 * button states and the two shift flags, then ask for a new layout. layoutSubviews is where the
 * frames are computed, from top to bottom, with each block hanging from the one above it. The view
 * keeps no picture data beyond what its image views show.
 */
#include "QVAuth/OVKSOcrMainView.h"

#include <cmath>

#include "Graphics/CGImage.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(OVKSOcrMainView);

namespace {

// Scales a length from a 375 x 667 design to the screen: on a 414-point-wide screen photoW(303) is
// 303 * 414 / 375 = 334.5. Widths and heights scale separately, so a shape keeps its proportions
// when both sides use the same function.
CGFloat photoW(CGFloat n) { return n * UIScreen::mainScreen()->bounds().size.width / 375.0; }
CGFloat photoH(CGFloat n) { return n * UIScreen::mainScreen()->bounds().size.height / 667.0; }

std::shared_ptr<UILabel> detailLabel(const std::string& text) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setTextColor(UIColor_colorWithHexAlphaColor("666666"));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextAlignment(NSTextAlignmentCenter);
    return label;
}

// Hidden until its side is captured; layoutSubviews gives it a frame all the same, so showing it
// needs no extra set-up.
std::shared_ptr<UIButton> reuploadButton() {
    auto button = std::make_shared<UIButton>();
    button->setTitle("重新上传", UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRed(0, 0, 1, 1), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    button->setHidden(true);
    return button;
}

}  // namespace

std::shared_ptr<OVKSOcrMainView> OVKSOcrMainView::create(CGRect frame) {
    auto view = std::make_shared<OVKSOcrMainView>();
    view->setFrame(frame);
    // setupViews asks for a shared pointer to the view, which exists once make_shared has
    // returned; that is why this step is not in the constructor.
    view->setupViews();
    return view;
}

// Calls the given delegate method, or drops the event when the delegate no longer exists.
void OVKSOcrMainView::forward(void (OVKSOcrMainViewDelegate::*method)()) {
    if (auto d = delegate_.lock()) ((*d).*method)();
}

void OVKSOcrMainView::setupViews() {
    std::weak_ptr<OVKSOcrMainView> weakSelf = self_as<OVKSOcrMainView>();
    // Makes a callback that accepts whatever arguments its caller passes, so one helper serves
    // both tap recognizers and button events. It holds the view weakly: the view owns the controls
    // and they own the callbacks, so a strong pointer would be a cycle that never frees.
    auto forwarder = [weakSelf](void (OVKSOcrMainViewDelegate::*method)()) {
        return [weakSelf, method](auto&&...) {
            if (auto self = weakSelf.lock()) self->forward(method);
        };
    };
    // The logo and the title below are hidden but still get frames, and the front slot is placed
    // under them. Removing them would move the whole column up.
    logo_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("logo", "QVAuth"));
    logo_->setHidden(true);
    addSubview(logo_);
    demoTitle_ = std::make_shared<UILabel>();
    demoTitle_->setText("身份证OCR体验DEMO");
    demoTitle_->setFont(UIFont::systemFontOfSize(20));
    // When the style yields no colour the label keeps its default one.
    if (auto black = JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->black()))
        demoTitle_->setTextColor(*black);
    demoTitle_->setTextAlignment(NSTextAlignmentCenter);
    demoTitle_->setHidden(true);
    addSubview(demoTitle_);

    frontSlot_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("cardBackground", "QVAuth"));
    // Image views ignore touches by default, so without this the tap recognizer would never fire.
    frontSlot_->setUserInteractionEnabled(true);
    {
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addActionBlock(forwarder(&OVKSOcrMainViewDelegate::frontCardDidTapped));
        frontSlot_->addGestureRecognizer(tap);
    }
    addSubview(frontSlot_);
    frontImageView_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("cardFront", "QVAuth"));
    frontImageView_->setUserInteractionEnabled(true);
    frontImageView_->setAccessibilityLabel("人像面");
    frontSlot_->addSubview(frontImageView_);
    frontDetailLabel_ = detailLabel("拍摄人像面");
    addSubview(frontDetailLabel_);
    againUploadButton_ = reuploadButton();
    // Leads to the same delegate call as a tap on the slot, so a retake is handled like a first
    // capture.
    againUploadButton_->addActionForControlEvents(forwarder(&OVKSOcrMainViewDelegate::frontCardDidTapped),
                                                  UIControlEventTouchUpInside);
    addSubview(againUploadButton_);

    backSlot_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("cardBackground", "QVAuth"));
    backSlot_->setUserInteractionEnabled(true);
    {
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addActionBlock(forwarder(&OVKSOcrMainViewDelegate::backCardDidTapped));
        backSlot_->addGestureRecognizer(tap);
    }
    addSubview(backSlot_);
    backImageView_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("cardBack", "QVAuth"));
    backImageView_->setUserInteractionEnabled(true);
    backImageView_->setAccessibilityLabel("国徽面");
    backSlot_->addSubview(backImageView_);
    backDetailLabel_ = detailLabel("拍摄国徽面");
    addSubview(backDetailLabel_);
    againUploadBackButton_ = reuploadButton();
    againUploadBackButton_->addActionForControlEvents(forwarder(&OVKSOcrMainViewDelegate::backCardDidTapped),
                                                      UIControlEventTouchUpInside);
    addSubview(againUploadBackButton_);

    startDetectButton_ = std::make_shared<UIButton>();
    startDetectButton_->setTitle("开始识别", UIControlStateNormal);
    startDetectButton_->setTitle("开始识别", UIControlStateHighlighted);
    startDetectButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    startDetectButton_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    startDetectButton_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    startDetectButton_->layer()->setCornerRadius(2);
    startDetectButton_->setClipsToBounds(true);
    if (auto gold = JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->gold()))
        startDetectButton_->setBackgroundColor(*gold);
    // Dimmed and disabled until updateCardImage runs; clearCardImage restores this same pair of
    // values.
    startDetectButton_->setAlpha(0.3);
    startDetectButton_->setEnabled(false);
    startDetectButton_->addActionForControlEvents(forwarder(&OVKSOcrMainViewDelegate::beginIdentifyCard),
                                                  UIControlEventTouchUpInside);
    addSubview(startDetectButton_);

    footnote_ = std::make_shared<UILabel>();
    footnote_->setText("岑川砾卫不会留存您在使用过程中产生的任何信息， 请放心体验");
    footnote_->setNumberOfLines(0);
    footnote_->setFont(UIFont::systemFontOfSize(12));
    footnote_->setTextColor(UIColor_colorWithHexAlphaColor("999999"));
    footnote_->setHidden(true);
    addSubview(footnote_);
}

// The order of the statements matters, since most blocks start at the bottom edge of a frame set
// just before. On a 375 x 667 screen the logo spans 44 to 70 and the title starts at 79; with a
// title 24 high the front slot starts at 103 + 28 = 131, ends at 271, and its label starts at 279.
void OVKSOcrMainView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat w = bounds().size.width;
    const CGFloat mid = w / 2;
    logo_->setFrame(CGRectMake(mid - photoW(50), photoH(44), photoW(100), photoH(26)));
    const CGSize title = demoTitle_->sizeThatFits(CGSizeMake(w, 0));
    demoTitle_->setFrame(CGRectMake(mid - title.width / 2, CGRectGetMaxY(logo_->frame()) + photoH(9), title.width, title.height));
    // Lays out one side: the slot, the picture inside it, the label below and the re-upload button
    // to the label's right.
    auto place = [&](const std::shared_ptr<UIImageView>& slot, const std::shared_ptr<UIImageView>& picture,
                     const std::shared_ptr<UILabel>& label, const std::shared_ptr<UIButton>& button, CGFloat top,
                     bool shifted) {
        slot->setFrame(CGRectMake(mid - photoW(303) / 2, top, photoW(303), photoH(140)));
        // In the slot's own coordinates, centred: on a 375 x 667 screen x is 151.5 - 84 = 67.5 and
        // y is 70 - 55 = 15.
        picture->setFrame(CGRectMake(photoW(303) / 2 - photoW(168) / 2, photoH(140) / 2 - photoW(110) / 2, photoW(168),
                                     photoW(110)));
        const CGSize text = label->sizeThatFits(CGSizeMake(w, 0));
        // Once the button is visible the label moves left by 30 design points, which makes room
        // for the button and keeps the pair near the middle.
        const CGFloat centre = shifted ? mid - photoW(30) : mid;
        label->setFrame(CGRectMake(centre - text.width / 2, CGRectGetMaxY(slot->frame()) + photoH(8), text.width, text.height));
        const CGSize b = button->sizeThatFits(CGSizeMake(w, photoH(20)));
        // Starts where the label ends and is centred on it vertically: 10 is half the button's
        // height of 20.
        button->setFrame(CGRectMake(CGRectGetMaxX(label->frame()), CGRectGetMidY(label->frame()) - photoH(10), b.width, photoH(20)));
    };
    place(frontSlot_, frontImageView_, frontDetailLabel_, againUploadButton_, CGRectGetMaxY(demoTitle_->frame()) + photoH(28),
          frontShifted_);
    // Needs the frame of the front label, so the front side has to be placed first.
    place(backSlot_, backImageView_, backDetailLabel_, againUploadBackButton_, CGRectGetMaxY(frontDetailLabel_->frame()) + photoH(20),
          backShifted_);
    // Margins of 20 and a height of 45 are fixed points and do not scale with the screen.
    startDetectButton_->setFrame(CGRectMake(20, CGRectGetMaxY(backDetailLabel_->frame()) + photoH(30), w - 40, 45));
    const CGSize note = footnote_->sizeThatFits(CGSizeMake(photoW(280), 0));
    footnote_->setFrame(CGRectMake(mid - note.width / 2, CGRectGetMaxY(startDetectButton_->frame()) + photoH(16), note.width, note.height));
}

// Without a usable crop the picture shown so far stays, while the label, the re-upload button and
// the start button change as for any capture.
void OVKSOcrMainView::updateCardImage(unsigned long type, const std::shared_ptr<UIImage>& image) {
    auto crop = cutImage(image, photoW(168), photoH(110));
    if (type == 1) {
        // The trailing comma lets the label run on into the button title beside it, so the two
        // read as one sentence.
        frontDetailLabel_->setText("拍摄人像面，");
        againUploadButton_->setHidden(false);
        if (crop) frontImageView_->setImage(crop);
        frontShifted_ = true;
    } else {
        backDetailLabel_->setText("拍摄国徽面，");
        againUploadBackButton_->setHidden(false);
        if (crop) backImageView_->setImage(crop);
        backShifted_ = true;
    }
    startDetectButton_->setAlpha(1);
    startDetectButton_->setEnabled(true);
    // The new text has another width and the shift flag may have changed; neither moves a frame
    // until the next layout pass.
    setNeedsLayout();
}

// Puts the view back as setupViews left it. Only the view is reset: the delegate is not told, and
// pictures it holds are untouched.
void OVKSOcrMainView::clearCardImage() {
    frontDetailLabel_->setText("拍摄人像面");
    backDetailLabel_->setText("拍摄国徽面");
    frontShifted_ = backShifted_ = false;
    againUploadButton_->setHidden(true);
    againUploadBackButton_->setHidden(true);
    frontImageView_->setImage(UIImage_jq_imageNamed("cardFront", "QVAuth"));
    backImageView_->setImage(UIImage_jq_imageNamed("cardBack", "QVAuth"));
    startDetectButton_->setAlpha(0.3);
    startDetectButton_->setEnabled(false);
    setNeedsLayout();
}

std::shared_ptr<UIImage> OVKSOcrMainView::cutImage(const std::shared_ptr<UIImage>& image, CGFloat w, CGFloat h) {
    if (!image || w <= 0 || h <= 0) return nullptr;
    const CGFloat iw = image->pixelWidth();
    const CGFloat ih = image->pixelHeight();
    // Also keeps the ratios below from dividing by zero.
    if (iw <= 0 || ih <= 0) return nullptr;
    CGRect rect;
    if (iw / ih < w / h) {
        const CGFloat nh = iw * h / w;
        rect = CGRectMake(0, std::fabs(ih - nh) / 2, iw, nh);
    } else {
        // Wider than the target, so the sides go: 1600 x 900 at 168 x 110 keeps 900 * 168 / 110 =
        // 1374.5 columns from x = 112.7.
        const CGFloat nw = ih * w / h;
        rect = CGRectMake(std::fabs(iw - nw) / 2, 0, nw, ih);
    }
    // The rectangle is in bitmap pixels, which is why pixel sizes and not points were used above.
    // Scale 1 makes one pixel of the result one point.
    auto cut = CGImageCreateWithImageInRect(image->CGImage(), rect);
    return cut ? UIImage::imageWithCGImage(cut, 1) : nullptr;
}
