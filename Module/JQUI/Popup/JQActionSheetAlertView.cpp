/*
 * Builds a card from a title, a column of action rows and a confirm button, and closes it after a
 * tap. setUp makes the fixed subviews; addActions stores the actions and hands over to updateUI,
 * which makes the row buttons and stacks everything from top to bottom, so the card's size comes
 * from there. That size has to exist before show, because the container centres the card by its
 * frame. A tapped row finds its action by comparing the sender with the host view of each action.
 */
#include "JQUI/Popup/JQActionSheetAlertView.h"

#include "JQUI/Popup/JQAlertContainerView.h"
#include "JQFoundation/JQLayout.h"
#include "JQUI/Popup/JQPopupSupport.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "LWCommonUtility/UIView+LWFrame.h"

// The selector names must match the strings given to addTarget, colon included, since the buttons
// reach these methods by name.
OBJC_REGISTER(JQActionSheetAlertView, [](objc::Class* c) {
    c->addMethod("btnBtnTapped:", &JQActionSheetAlertView::btnBtnTapped);
    c->addMethod("confirmBtnTapped:", &JQActionSheetAlertView::confirmBtnTapped);
});

JQActionSheetAlertView::JQActionSheetAlertView() = default;

std::shared_ptr<JQActionSheetAlertView>
JQActionSheetAlertView::actionSheetAlertWithTitleConfirmBtnTitleConfirmBtnTappedBlock(const std::string& title,
                                                                                     const std::string& confirmBtnTitle,
                                                                                     ConfirmBlock block) {
    return initWithTitleConfirmBtnTitleConfirmBtnTappedBlock(title, confirmBtnTitle, std::move(block));
}

std::shared_ptr<JQActionSheetAlertView> JQActionSheetAlertView::initWithTitleConfirmBtnTitleConfirmBtnTappedBlock(
    const std::string& title, const std::string& confirmBtnTitle, ConfirmBlock block) {
    // setUp is separate from the constructor because it calls shared_from_this, which works only
    // once a shared_ptr owns the card.
    auto sheet = std::make_shared<JQActionSheetAlertView>();
    sheet->setUp(title, confirmBtnTitle, std::move(block));
    return sheet;
}

void JQActionSheetAlertView::setUp(const std::string& title, const std::string& confirmBtnTitle, ConfirmBlock block) {
    setBackgroundColor(JQStylePaletteColor("white"));
    setClipsToBounds(true);
    layer()->setCornerRadius(4);

    titleLabel_ = std::make_shared<UILabel>();
    setStyleCode(titleLabel_, "16_black_regular");
    addSubview(titleLabel_);

    confirmBtn_ = std::make_shared<UIButton>();
    setStyleCode(confirmBtn_, "16_black_bold");
    confirmBtn_->addTarget(shared_from_this(), "confirmBtnTapped:", UIControlEventTouchUpInside);
    addSubview(confirmBtn_);

    line_ = jqui::lineView();
    addSubview(line_);

    titleLabel_->setText(title);
    confirmBtn_->setTitle(confirmBtnTitle, UIControlStateNormal);
    confirmBtnTappedBlock_ = std::move(block);
}

std::shared_ptr<UIButton> JQActionSheetAlertView::createBtnWithTitle(const std::string& title) {
    auto button = std::make_shared<UIButton>();
    button->setTitle(title, UIControlStateNormal);
    setStyleCode(button, "16_red_bold");
    return button;
}

void JQActionSheetAlertView::addActions(const std::vector<std::shared_ptr<JQAlertAction>>& actions) {
    for (const auto& action : actions) {
        // Null entries are dropped here, so updateUI and btnBtnTapped can use the stored actions
        // unchecked.
        if (action) actions_.push_back(action);
    }
    updateUI();
}

void JQActionSheetAlertView::updateUI() {
    // Rows are made once per action: a later addActions only adds rows for
    // the actions it brings.
    for (; madeRows_ < actions_.size(); ++madeRows_) {
        const auto& action = actions_[madeRows_];
        auto button = createBtnWithTitle(action->title());
        action->setHostView(button);
        addSubview(button);
        button->sizeToFit();
        actionBtns_.push_back(button);
        button->addTarget(shared_from_this(), "btnBtnTapped:", UIControlEventTouchUpInside);
    }

    const CGFloat W = JQScaledSize(315);
    titleLabel_->sizeToFit();
    lw_setWidth(*this, W);
    lw_setY(*titleLabel_, 24);
    lw_setMiddleX(*titleLabel_, W / 2);

    CGFloat bottom = lw_bottom(*titleLabel_);
    bool first = true;
    for (const auto& row : actionBtns_) {
        // Each row hangs from the bottom of the one before. With a title and two rows all 20 high,
        // the title ends at 44, the rows span 76 to 96 and 116 to 136, and the line sits at 158.
        // Without actions the line sits 22 below the title.
        lw_setY(*row, bottom + (first ? 32 : 20));
        lw_setMiddleX(*row, W / 2);
        bottom = lw_bottom(*row);
        first = false;
    }

    line_->setFrame(CGRectMake(0, bottom + 22, W, jqui::hairline()));
    confirmBtn_->setFrame(CGRectMake(0, lw_bottom(*line_), W, 52));
    // Comes last because the card's height is the bottom edge of the confirm button, which depends
    // on the rows above it.
    lw_setHeight(*this, lw_bottom(*confirmBtn_));
}

void JQActionSheetAlertView::btnBtnTapped(const id& sender) {
    // Holds the card through the handler and dismiss, either of which may drop the last other
    // reference to it.
    auto keep = shared_from_this();
    // The loop runs over a copy, since a handler may call addActions and so reallocate actions_
    // under it.
    const auto actions = actions_;
    for (const auto& action : actions) {
        if (action->hostView() && action->hostView() == sender && action->handler()) {
            JQAlertAction::Handler handler = action->handler();
            handler(*action);
        }
    }
    dismiss();
}

void JQActionSheetAlertView::confirmBtnTapped(const id&) {
    auto keep = shared_from_this();
    if (confirmBtnTappedBlock_) {
        ConfirmBlock block = confirmBtnTappedBlock_;
        block();
    }
    // If the callback has already closed the card, the container has no superview any more and
    // this does nothing.
    dismiss();
}

void JQActionSheetAlertView::show() {
    auto self = std::static_pointer_cast<UIView>(shared_from_this());
    if (superview()) removeFromSuperview();
    jqui::endEditingOnTopMostController();
    JQAlertContainerView::showWithViewAndTapBlock(self, nullptr);
}

void JQActionSheetAlertView::dismiss() { JQRemovePopupContainer(*this); }
