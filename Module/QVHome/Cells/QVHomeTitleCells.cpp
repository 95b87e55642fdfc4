// The title rows (types 1 to 4): labels made once, texts and the subtitle's
// colour refreshed by every setModel so that a reused cell never keeps the
// colour or the rule link of the card it showed before.
#include "QVHome/Cells/QVHome1stTwoTitlesCell.h"
#include "QVHome/Cells/QVHomeCellSupport.h"
#include "QVHome/Cells/QVHomeNoneBottomGapOneTitleCell.h"
#include "QVHome/Cells/QVHomeOneTitleCell.h"
#include "QVHome/Cells/QVHomeTwoTitlesCell.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"

OBJC_REGISTER(QVHome1stTwoTitlesCell);
OBJC_REGISTER(QVHomeTwoTitlesCell);
OBJC_REGISTER(QVHomeOneTitleCell);
OBJC_REGISTER(QVHomeNoneBottomGapOneTitleCell);

namespace {

using namespace QVHomeCellSupport;

// Insets and heights shared by all title rows, so that their texts line up from row to row.
constexpr CGFloat kTitleLeft = 22;
constexpr CGFloat kTitleRight = 10;
constexpr CGFloat kTitleHeight = 30;
constexpr CGFloat kSubtitleHeight = 22;

std::shared_ptr<UILabel> makeTitleLabel(const std::shared_ptr<UIView>& parent) {
    auto label = std::make_shared<UILabel>();
    label->setTextColor(rgb(0x0E0B0B));
    label->setFont(UIFont::boldSystemFontOfSize(20));
    label->setTextAlignment(NSTextAlignmentLeft);
    parent->addSubview(label);
    return label;
}

std::shared_ptr<UILabel> makeSubtitleLabel(const std::shared_ptr<UIView>& parent) {
    auto label = std::make_shared<UILabel>();
    label->setTextColor(rgb(0x333333));
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextAlignment(NSTextAlignmentLeft);
    parent->addSubview(label);
    return label;
}

// Writes every text and colour on each call, with or without a card, because the labels outlive
// the card they show. A null subtitle pointer means the row has no second label.
void fillTitles(const QVHomePageCardModelPtr& card, UILabel& title, UILabel* subtitle) {
    title.setText(card ? card->title : "");
    if (!subtitle) return;
    // Only the first subtitle is shown. The empty check must come before front(), which is
    // undefined on an empty vector.
    const std::string first = card && !card->subTitles.empty() ? card->subTitles.front() : "";
    subtitle->setText(first);
    const auto colour = card ? colorWithHex(card->subtitleColor) : std::nullopt;
    // A missing card or a colour that does not parse falls back to the grey that makeSubtitleLabel
    // sets, so the colour of an earlier card is overwritten in every case.
    subtitle->setTextColor(colour.value_or(rgb(0x333333)));
}

void placeTitles(const UIView& content, CGFloat top, UILabel& title, UILabel* subtitle) {
    // A 375 wide row leaves 375 - 22 - 10 = 343 for the text. Rows narrower than the two insets
    // get width 0 rather than a negative one.
    const CGFloat width = std::max<CGFloat>(0, content.bounds().size.width - kTitleLeft - kTitleRight);
    title.setFrame(CGRectMake(kTitleLeft, top, width, kTitleHeight));
    // The subtitle begins 3 above the title's lower edge. With top 32 the title spans 32 to 62 and
    // the subtitle 59 to 81; with top 0 they span 0 to 30 and 27 to 49.
    if (subtitle) subtitle->setFrame(CGRectMake(kTitleLeft, top + kTitleHeight - 3, width, kSubtitleHeight));
}

}  // namespace

// ---------------------------------------------------------------- type 1

QVHome1stTwoTitlesCell::QVHome1stTwoTitlesCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVHomeBaseCell(style, std::move(reuseIdentifier)) {
    titleLabel_ = makeTitleLabel(contentView());
    subtitleLabel_ = makeSubtitleLabel(contentView());
}

void QVHome1stTwoTitlesCell::setModel(const QVHomePageRowModelPtr& model) {
    model_ = std::dynamic_pointer_cast<QVHomePageCardModel>(model);
    fillTitles(model_, *titleLabel_, subtitleLabel_.get());
}

void QVHome1stTwoTitlesCell::layoutSubviews() {
    QVHomeBaseCell::layoutSubviews();
    placeTitles(*contentView(), 0, *titleLabel_, subtitleLabel_.get());
}

// ---------------------------------------------------------------- type 2

namespace {
// The icon and a gap of 2 come out of the link's width, which leaves 90 - 12 - 2 = 76 for the
// text.
constexpr CGFloat kRuleWidth = 90;
constexpr CGFloat kRuleHeight = 17;
constexpr CGFloat kRuleRight = 28;
constexpr CGFloat kRuleIcon = 12;
}  // namespace

QVHomeTwoTitlesCell::QVHomeTwoTitlesCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVHomeBaseCell(style, std::move(reuseIdentifier)) {
    titleLabel_ = makeTitleLabel(contentView());
    subtitleLabel_ = makeSubtitleLabel(contentView());
    ruleContainer_ = std::make_shared<UIView>();
    ruleContainer_->setUserInteractionEnabled(true);
    // Hidden until setModel finds a tipTitle, so a cell without a model shows no link.
    ruleContainer_->setHidden(true);
    contentView()->addSubview(ruleContainer_);
    ruleIcon_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("question_ic"));
    ruleContainer_->addSubview(ruleIcon_);
    ruleLabel_ = std::make_shared<UILabel>();
    ruleLabel_->setTextColor(rgb(0x333333));
    ruleLabel_->setFont(UIFont::systemFontOfSize(11));
    ruleLabel_->setTextAlignment(NSTextAlignmentRight);
    ruleContainer_->addSubview(ruleLabel_);
    // The block holds a bare this, so it may run only while the cell is alive. The recognizer is
    // added once here, not in setModel, where each reuse would add another.
    addTapActionWithBlock(ruleContainer_, [this](UIGestureRecognizer&) { ruleTaped(); });
}

void QVHomeTwoTitlesCell::setModel(const QVHomePageRowModelPtr& model) {
    model_ = std::dynamic_pointer_cast<QVHomePageCardModel>(model);
    fillTitles(model_, *titleLabel_, subtitleLabel_.get());
    // The tipTitle alone decides whether the link shows; a card with just a tipUrl has none.
    const bool hasRule = model_ && !model_->tipTitle.empty();
    ruleLabel_->setText(hasRule ? model_->tipTitle : "");
    ruleContainer_->setHidden(!hasRule);
}

void QVHomeTwoTitlesCell::ruleTaped() {
    // A hidden link takes no taps, but the action may still be sent by code.
    if (!model_ || ruleContainer_->isHidden()) return;
    open(model_->tipUrl);
}

void QVHomeTwoTitlesCell::layoutSubviews() {
    QVHomeBaseCell::layoutSubviews();
    placeTitles(*contentView(), 32, *titleLabel_, subtitleLabel_.get());
    // Read after placeTitles has set it, since the link is centred on the title's current frame.
    const CGRect title = titleLabel_->frame();
    const CGFloat right = contentView()->bounds().size.width - kRuleRight;
    // In a 375 wide row the right edge is 375 - 28 = 347, so x is 347 - 90 = 257. The title's
    // middle is 32 + 15 = 47, so y is 47 - 8.5 = 38.5.
    ruleContainer_->setFrame(CGRectMake(right - kRuleWidth, CGRectGetMidY(title) - kRuleHeight / 2, kRuleWidth,
                                        kRuleHeight));
    // Icon and label frames are relative to ruleContainer_, not to the row: the icon sits at x 78,
    // y 2.5.
    ruleIcon_->setFrame(CGRectMake(kRuleWidth - kRuleIcon, (kRuleHeight - kRuleIcon) / 2, kRuleIcon, kRuleIcon));
    ruleLabel_->setFrame(CGRectMake(0, 0, kRuleWidth - kRuleIcon - 2, kRuleHeight));
}

// ---------------------------------------------------------------- types 3 and 4

QVHomeOneTitleCell::QVHomeOneTitleCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVHomeBaseCell(style, std::move(reuseIdentifier)) {
    titleLabel_ = makeTitleLabel(contentView());
}

void QVHomeOneTitleCell::setModel(const QVHomePageRowModelPtr& model) {
    model_ = std::dynamic_pointer_cast<QVHomePageCardModel>(model);
    // The null subtitle makes fillTitles stop after the title, so the card's subtitles and
    // subtitleColor have no effect here.
    fillTitles(model_, *titleLabel_, nullptr);
}

void QVHomeOneTitleCell::layoutSubviews() {
    QVHomeBaseCell::layoutSubviews();
    placeTitles(*contentView(), 32, *titleLabel_, nullptr);
}
