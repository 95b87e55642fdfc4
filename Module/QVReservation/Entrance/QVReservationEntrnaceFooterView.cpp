/*
 * Measures, fills and lays out the policy footer. The static viewHeight can be asked before a
 * footer exists, updateUI builds the text and picks which parts show, and layoutSubviews places
 * the fixed parts. viewHeight and updateUI both take the policy from currentPolicy and measure
 * paragraphs in the same style and width, so the reserved height fits the built text as long as
 * the policy does not change between the two calls.
 */
#include "QVReservation/Entrance/QVReservationEntrnaceFooterView.h"

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVReservation/Common/QVReservationCacheManager.h"
#include "QVReservation/Common/QVReservationUI.h"

OBJC_REGISTER(QVReservationEntrnaceFooterView);

using namespace qvreservation;

namespace {

// 64/109 rounded to single precision.
constexpr CGFloat kRuleRatio = 0.5871559381484985;

// A policy without entries counts as no policy, so the height and the content both fall back to
// the rule picture together.
std::shared_ptr<ReservationPolicyModel> currentPolicy() {
    auto policy = QVReservationCacheManager::sharedManager()->policyModel();
    return policy && !policy->content.empty() ? policy : nullptr;
}

// Measures on a throwaway label. Zero lines means no line limit, so the text wraps at the width,
// and 100000 leaves the height practically unbounded. The style code and width must stay equal to
// those in updateUI, or paragraphs would be cut off or leave a gap.
CGFloat descriptionHeight(const std::string& text, CGFloat width) {
    auto label = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCodeText(label, "12_gray2_regular", text);
    label->setNumberOfLines(0);
    return label->sizeThatFits(CGSizeMake(width, 100000)).height;
}

}  // namespace

QVReservationEntrnaceFooterView::QVReservationEntrnaceFooterView(CGRect frame) {
    setFrame(frame);
    ruleImageV_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("home_page_new_rule"));
    ruleImageV_->setContentMode(UIViewContentMode::ScaleAspectFit);
    logoImageV_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("xiaoxiu_homepage_notice"));
    logoImageV_->setContentMode(UIViewContentMode::ScaleAspectFit);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::systemFontOfSize(12));
    titleLabel_->setTextColor(hexColor(0x333333));
    titleHoleView_ = std::make_shared<UIView>();
    titleHoleView_->layer()->setCornerRadius(3);
    titleHoleView_->layer()->setBorderWidth(1);
    titleHoleView_->layer()->setBorderColor(JQStylePaletteColor(&JQStyleConfiguration::gray2).CGColor());
    contentTextView_ = std::make_shared<UIView>();
    // Later subviews draw on top: the logo (2 to 64 down) covers the top of the rule picture,
    // which starts at 32.
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{ruleImageV_, logoImageV_, titleLabel_, titleHoleView_,
                                                             contentTextView_})
        contentView()->addSubview(v);
}

CGFloat QVReservationEntrnaceFooterView::viewHeight() {
    const CGFloat W = screenWidth();
    auto policy = currentPolicy();
    // The picture's height plus 32 points above and 32 below: a 375-point screen gives 345 / 0.587
    // + 64, about 651.6.
    if (!policy) return (W - 30) / kRuleRatio + 64;
    // The text starts at 65 (title bottom 53 plus 12), which leaves 35 below it. layoutSubviews
    // subtracts the same 100, so change both together.
    CGFloat height = 100;
    // The 40 added per entry is its 20-point subtitle and the 20-point gap after its paragraph.
    for (const auto& entry : policy->content)
        height += descriptionHeight(entry->descString().value_or(""), W - 75) + 40;
    return height;
}

void QVReservationEntrnaceFooterView::updateUI() {
    auto policy = currentPolicy();
    if (policy) {
        titleLabel_->setText(policy->title.value_or(""));
        // Old paragraphs go first, since this can run again on the same footer. The loop walks a
        // copy of the list because each removal changes the view's own.
        const auto paragraphs = contentTextView_->subviews();
        for (const auto& sub : paragraphs) sub->removeFromSuperview();
        const CGFloat width = screenWidth() - 75;
        CGFloat y = 0;
        for (const auto& entry : policy->content) {
            auto subtitle = std::make_shared<UILabel>(CGRectMake(0, y, width, 20));
            JQStyleSpec::setLabelStyleWithCodeText(subtitle, "12_gray2_bold", entry->subtitle.value_or(""));
            contentTextView_->addSubview(subtitle);
            auto desc = std::make_shared<UILabel>();
            desc->setNumberOfLines(0);
            JQStyleSpec::setLabelStyleWithCodeText(desc, "12_gray2_regular", entry->descString().value_or(""));
            const CGFloat h = desc->sizeThatFits(CGSizeMake(width, 100000)).height;
            desc->setFrame(CGRectMake(0, CGRectGetMaxY(subtitle->frame()), width, h));
            contentTextView_->addSubview(desc);
            // With a 34-point paragraph the first entry takes 0 to 20 and 20 to 54, and the next
            // starts at 74, the same 34 + 40 that viewHeight adds.
            y = CGRectGetMaxY(desc->frame()) + 20;
        }
        ruleImageV_->setHidden(true);
        titleLabel_->setHidden(false);
        contentTextView_->setHidden(false);
        jq_setImageWithURL(logoImageV_, policy->logo.value_or(""),
                           JQStyleSpec::getImageWithName("xiaoxiu_homepage_notice"));
    } else {
        titleLabel_->setHidden(true);
        contentTextView_->setHidden(true);
        ruleImageV_->setHidden(false);
    }
    setNeedsLayout();
}

void QVReservationEntrnaceFooterView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    const CGFloat W = screenWidth();
    ruleImageV_->setFrame(CGRectMake(15, 32, W - 30, (W - 30) / kRuleRatio));
    logoImageV_->setFrame(CGRectMake(W - 99.5 - 12, 2, 99.5, 62));
    titleLabel_->setFrame(CGRectMake(40, 35, 200, 18));
    // Centres the 6-point ring on the title line: the title spans 35 to 53, its middle is 44, so
    // the ring spans 41 to 47.
    titleHoleView_->setFrame(CGRectMake(30, CGRectGetMidY(titleLabel_->frame()) - 3, 6, 6));
    contentTextView_->setFrame(
        CGRectMake(37.5, CGRectGetMaxY(titleLabel_->frame()) + 12, W - 75, bounds().size.height - 100));
}
