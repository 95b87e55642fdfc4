/*
 * Builds the reservation card's head once in the constructor, then refits it for each new card.
 * update() stores the card, sizes the title to its text, shows or hides the rule button and ends
 * by rebuilding the policy notes. Positions come from the screen's width and fixed offsets, with
 * no layoutSubviews, so a change to the button's title or image must be followed by
 * layoutRuleButton().
 */
#include "QVHome/Cells/QVHomePageReservationHeaderView.h"

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQUI/Views/UIView+JQEnlargeEdge.h"
#include "QVHome/Cells/QVHomeCellSupport.h"

OBJC_REGISTER(QVHomePageReservationHeaderView);

using namespace QVHomeCellSupport;

namespace {
constexpr CGFloat kTitleX = 28;
constexpr CGFloat kTitleHeight = 30;
constexpr CGFloat kButtonHeight = 24;
constexpr CGFloat kPolicyGap = 8;
UIColor policyColour() { return UIColor::colorWithRed(202 / 255.0, 168 / 255.0, 91 / 255.0, 1); }
}  // namespace

QVHomePageReservationHeaderView::QVHomePageReservationHeaderView(CGRect frame) : UIView(frame) {
    const auto white = JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->white());
    setBackgroundColor(white.value_or(UIColor::whiteColor()));
    contentTitleLab_ = std::make_shared<UILabel>();
    setStyleCode(contentTitleLab_, "20_black_bold");
    contentTitleLab_->setFrame(CGRectMake(kTitleX, 0, 0, kTitleHeight));
    addSubview(contentTitleLab_);

    reserveRuleBtn_ = std::make_shared<UIButton>();
    JQStyleSpec::setButtonStyleWithCode(reserveRuleBtn_, "11_black_regular");
    reserveRuleBtn_->setTitle("预约规则", UIControlStateNormal);
    reserveRuleBtn_->setImage(JQStyleSpec::getImageWithName("question_ic"), UIControlStateNormal);
    setEnlargeEdgeWithWidth(*reserveRuleBtn_, 20, 0);
    reserveRuleBtn_->layer()->setCornerRadius(12);
    reserveRuleBtn_->setClipsToBounds(true);
    reserveRuleBtn_->setHidden(true);
    addSubview(reserveRuleBtn_);
    // The block reads model_ when tapped, so the one action added here serves each later card.
    addTapActionWithBlock(reserveRuleBtn_, [this](UIGestureRecognizer&) {
        if (model_) open(model_->tipUrl);
    });
    layoutRuleButton();

    policyView_ = std::make_shared<UIView>();
    policyView_->setFrame(CGRectMake(kTitleX, kTitleHeight + 2, screenWidth() - 46, 18));
    addSubview(policyView_);
}

// Needs the title's frame set first, as the button is centred on its middle: 15 - 24 / 2 puts the
// top at 3. A fitted width of 80 on a 375-wide screen starts at 375 - 23 - 80 = 272.
void QVHomePageReservationHeaderView::layoutRuleButton() {
    reserveRuleBtn_->sizeToFit();
    const CGSize size = reserveRuleBtn_->frame().size;
    const CGRect title = contentTitleLab_->frame();
    reserveRuleBtn_->setFrame(CGRectMake(screenWidth() - 23 - size.width, CGRectGetMidY(title) - kButtonHeight / 2,
                                         size.width, kButtonHeight));
    const auto image = reserveRuleBtn_->imageForState(UIControlStateNormal);
    const CGFloat imageWidth = image ? image->size().width : 0;
    // A button puts its image before its title; these insets swap the two. With a width of 80 and
    // an image 12 wide, the image is pushed 68 from the left and the title gets -14: the image's
    // 12 and 2 more.
    reserveRuleBtn_->setImageEdgeInsets({0, size.width - imageWidth, 0, 0});
    reserveRuleBtn_->setTitleEdgeInsets({0, -2 - imageWidth, 0, 0});
}

void QVHomePageReservationHeaderView::update(const QVHomePageCardModelPtr& model) {
    if (model == model_) return;
    model_ = model;
    contentTitleLab_->setText(model_ ? model_->title : "");
    contentTitleLab_->sizeToFit();
    // Keeps the fitted width but restores the height of 30, which the button's centring relies on.
    contentTitleLab_->setFrame(CGRectMake(kTitleX, 0, contentTitleLab_->frame().size.width, kTitleHeight));
    const bool hasRule = model_ && !model_->tipTitle.empty();
    if (hasRule) reserveRuleBtn_->setTitle(model_->tipTitle, UIControlStateNormal);
    reserveRuleBtn_->setHidden(!hasRule);
    layoutRuleButton();
    addPolicyView();
}

std::shared_ptr<UILabel> QVHomePageReservationHeaderView::createTextLabel() {
    auto label = std::make_shared<UILabel>();
    setStyleCode(label, "12_black_regular");
    label->setTextColor(policyColour());
    return label;
}

std::shared_ptr<UIView> QVHomePageReservationHeaderView::createSepartor() {
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 1, 8));
    bar->setBackgroundColor(policyColour());
    return bar;
}

void QVHomePageReservationHeaderView::addPolicyView() {
    // The loop runs over a copy, as each removal changes the view's own list.
    const auto old = policyView_->subviews();
    for (const auto& view : old) view->removeFromSuperview();
    std::vector<std::shared_ptr<UIView>> texts;
    if (model_) {
        for (const auto& note : model_->subTitles) {
            if (note.empty()) continue;
            // A bar goes in only once a note is already there, so empty notes leave no leading or
            // doubled bars.
            if (!texts.empty()) texts.push_back(createSepartor());
            auto label = createTextLabel();
            label->setText(note);
            label->sizeToFit();
            texts.push_back(label);
        }
    }
    const CGFloat height = policyView_->bounds().size.height;
    CGFloat x = 0;
    for (const auto& view : texts) {
        const CGSize size = view->frame().size;
        // Each piece is centred in the line's height of 18, so a bar 8 high sits at 5. After a
        // first note 60 wide the bar is at x 68 and the next note at 68 + 1 + 8 = 77.
        view->setFrame(CGRectMake(x, (height - size.height) / 2, size.width, size.height));
        policyView_->addSubview(view);
        x += size.width + kPolicyGap;
    }
    texts_ = std::move(texts);
}
