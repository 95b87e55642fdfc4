/*
 * Runs the search screen by switching between two sibling views, the history and the results, and
 * rearranging the bar to match. Submitted text, the placeholder and tapped history entries all end
 * in showResultWithKeyWordKeyWordType, which starts the query and shows the results; the clear
 * button undoes that. The views are created on first use by their accessors, so delegate calls can
 * arrive before the screen is fully built. Code that uses a member pointer directly relies on its
 * accessor having run earlier.
 */
#include "QVSearch/Classes/QVSearchController.h"

#include "Foundation/NSString.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVSearch/Classes/DB/QVSearchRecordsDB.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVSearchController);
LW_EXPORT_ROUTE(QVSearchController);
JQ_EXPORT_URL_PATH(QVSearchController);

namespace {
// Half of the 44 pt bar height that searchRecordsView also counts with; the field and the cancel
// button are both centred on it.
constexpr CGFloat kBarCentre = 22;
CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVSearchController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

std::shared_ptr<QVSearchController> QVSearchController::self() {
    // shared_from_this needs the controller to be owned by a shared_ptr already, so this cannot be
    // used from a constructor.
    return std::dynamic_pointer_cast<QVSearchController>(shared_from_this());
}

void QVSearchController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast yields null instead of throwing when the parameters are of
    // another type. Any route without a text keyword leaves the current placeholder as it was.
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (!params || !params->is_object()) return;
    const auto keyword = params->find("keyword");
    if (keyword == params->end() || !keyword->is_string()) return;
    placeHolder_ = keyword->get<std::string>();
    // The router may hand the route over after the screen has loaded.
    if (searchTextField_) searchTextField_->setSearchPlaceHolder(placeHolder_);
}

// ------------------------------------------------------------ building

void QVSearchController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    // The results layout uncovers the back button, the only way out of that
    // state: the screen is always opened from another one, also when the
    // router loads it before its container is on the root stack.
    if (!navigationItem()->leftBarButtonItem()) jq_addNavigationBarBackButton(*this);
    // Asking for the keyboard in here can already trigger textFieldDidBeginEditing, before
    // initSubviews has run; that handler goes through the accessor, which creates the results
    // controller if needed.
    setupNavigationItems();
    initSubviews();
}

void QVSearchController::viewDidAppear(bool animated) {
    JQBaseController::viewDidAppear(animated);
    // The request is used up once, so coming back to this screen later does not raise the keyboard
    // again.
    if (wantsKeyboard_) {
        wantsKeyboard_ = false;
        if (!searchTextField_->isFirstResponder()) searchTextField_->becomeFirstResponder();
    }
}

const std::shared_ptr<QVSearchTextField>& QVSearchController::searchTextField() {
    if (!searchTextField_) {
        searchTextField_ = QVSearchTextField::create(CGRectMake(15, 0, screenWidth() - 73, 32));
        // Moving the centre changes only the vertical position; the x of 15 and the size given
        // above stay.
        CGPoint centre = searchTextField_->center();
        centre.y = kBarCentre;
        searchTextField_->setCenter(centre);
        searchTextField_->setDelegate(self());
        searchTextField_->setSearchDelegate(self());
        searchTextField_->setSearchPlaceHolder(placeHolder_);
        // The field keeps this closure and the controller keeps the field, so a strong pointer
        // here would form a cycle and neither would be released.
        std::weak_ptr<QVSearchController> weak = self();
        searchTextField_->addActionForControlEvents(
            [weak](UIControl& control) {
                if (auto s = weak.lock()) s->textDidChange(dynamic_cast<UITextField*>(&control));
            },
            UIControlEventEditingChanged);
    }
    return searchTextField_;
}

const std::shared_ptr<UIButton>& QVSearchController::cancelButton() {
    if (!cancelButton_) {
        cancelButton_ = UIButton::buttonWithType(UIButtonType::Custom);
        cancelButton_->setTitle(kCancelTitle, UIControlStateNormal);
        if (auto font = JQStyleSpec::fontWithCode("14_black_regular")) cancelButton_->titleLabel()->setFont(*font);
        cancelButton_->setTitleColor(JQStylePaletteColor(&JQStyleConfiguration::black), UIControlStateNormal);
        // Has to follow the title and the font, since the frame below is built from the fitted
        // size.
        cancelButton_->sizeToFit();
        const CGSize size = cancelButton_->frame().size;
        cancelButton_->setFrame(CGRectMake(screenWidth() - 15 - size.width, kBarCentre - size.height / 2, size.width,
                                           size.height));
        std::weak_ptr<QVSearchController> weak = self();
        cancelButton_->addActionForControlEvents(
            [weak](UIControl&) {
                if (auto s = weak.lock()) s->clickCancel();
            },
            UIControlEventTouchUpInside);
    }
    return cancelButton_;
}

const std::shared_ptr<QVSearchRecordsView>& QVSearchController::searchRecordsView() {
    if (!searchRecordsView_) {
        // The list starts under the status bar and the 44 pt navigation bar and takes the rest of
        // the screen.
        const CGFloat top = JQStatusBarHeight() + 44;
        searchRecordsView_ = QVSearchRecordsView::create(
            CGRectMake(0, top, view()->bounds().size.width, UIScreen::mainScreen()->bounds().size.height - top));
        searchRecordsView_->setDelegate(self());
    }
    return searchRecordsView_;
}

const std::shared_ptr<QVSearchResultController>& QVSearchController::searchResultController() {
    if (!searchResultController_) searchResultController_ = std::make_shared<QVSearchResultController>();
    return searchResultController_;
}

void QVSearchController::setupNavigationItems() {
    auto navigation = navigationController();
    // Without a navigation controller the field and the button go onto the screen's own view.
    const std::shared_ptr<UIView> bar =
        navigation ? std::static_pointer_cast<UIView>(navigation->navigationBar()) : view();
    // Over the base controller's back button, which the field covers in
    // the history layout.
    bar->addSubview(searchTextField());
    bar->addSubview(cancelButton());
    // A refusal is remembered, and viewDidAppear tries once more.
    if (!searchTextField_->becomeFirstResponder()) wantsKeyboard_ = true;
}

void QVSearchController::initSubviews() {
    view()->addSubview(searchRecordsView());
    const auto& results = searchResultController();
    addChildViewController(results);
    results->didMoveToParentViewController(self());
    // Copying the history's frame puts both views in the same place, so switching between them
    // only takes changing which one is hidden.
    results->view()->setFrame(searchRecordsView_->frame());
    results->view()->setHidden(true);
    view()->addSubview(results->view());
}

// ------------------------------------------------------------ searching

void QVSearchController::showResultWithKeyWordKeyWordType(const std::string& keyWord, uint64_t keyWordType) {
    // The keyword and its source are set before startSearchQuery, which takes no arguments and so
    // depends on what the results controller holds. Callers that search for something other than
    // the typed text put it into the field first, because the clear button's visibility is read
    // from the field at the end.
    searchTextField()->resignFirstResponder();
    searchRecordsView()->setHidden(true);
    const auto& results = searchResultController();
    results->view()->setHidden(false);
    results->setKeyWord(keyWord);
    results->setKeyWordSource(keyWordType);
    results->startSearchQuery();
    textFieldWithBackButton();
    searchTextField_->clearBtn()->setHidden(searchTextField_->text().empty());
}

bool QVSearchController::textFieldShouldReturn(UITextField* textField) {
    const std::string text = textField ? textField->text() : "";
    // Past this check an empty text means there is a non-empty placeholder, which is what allows
    // placeHolder_ to be dereferenced below.
    if (text.empty() && placeHolder_.value_or("").empty()) return false;
    if (!text.empty()) {
        // Blank input is refused even when a placeholder exists: three spaces search nothing,
        // while an empty field with the placeholder "milk" searches "milk" with source 2. The
        // placeholder path does not add to the history.
        if (NSStringTrimWhitespace(text).empty()) return false;
        QVSearchRecordsDB::sharedInstance()->addSearchRecord(text);
        showResultWithKeyWordKeyWordType(text, QVSearchKeyWordSourceTyped);
        return true;
    }
    searchTextField()->setText(*placeHolder_);
    showResultWithKeyWordKeyWordType(*placeHolder_, QVSearchKeyWordSourcePlaceholder);
    return true;
}

void QVSearchController::didSelectSearchRecord(const std::string& entry) {
    QVSearchRecordsDB::sharedInstance()->addSearchRecord(entry);
    searchTextField()->setText(entry);
    showResultWithKeyWordKeyWordType(entry, QVSearchKeyWordSourceHistory);
}

void QVSearchController::textFieldDidBeginEditing(UITextField*) { searchResultController()->removePreviousResultView(); }

void QVSearchController::textDidChange(UITextField*) {
    // Also called directly after the text is set from code, since UIKit sends the editing-changed
    // event only for the user's edits.
    searchTextField()->clearBtn()->setHidden(searchTextField_->text().empty());
}

void QVSearchController::didClickTheClearButton() {
    searchResultController()->removePreviousResultView();
    // The text is emptied before textDidChange, which reads it to hide the clear button. The
    // history table is reloaded because searches made since it was last visible may have added
    // entries.
    searchTextField()->setText("");
    textDidChange(searchTextField_.get());
    searchRecordsView()->setHidden(false);
    searchRecordsView_->recordsTableView()->reloadData();
    searchResultController_->view()->setHidden(true);
    textFieldWithCancelButton();
}

void QVSearchController::didScrollSearchRecordsView() { searchTextField()->resignFirstResponder(); }
void QVSearchController::didClickTableView() { searchTextField()->resignFirstResponder(); }

void QVSearchController::clickCancel() { lw_back(self()); }

// ------------------------------------------------------------ bar layouts

void QVSearchController::textFieldWithBackButton() {
    const CGFloat width = screenWidth();
    // At 375 pt the field spans 45 to 360 and the button's right edge goes to 418, so a button up
    // to 43 pt wide lies wholly off screen.
    layoutBar(45, width - 60, width + 43);
}

void QVSearchController::textFieldWithCancelButton() {
    const CGFloat width = screenWidth();
    // At 375 pt the field spans 15 to 317 and the button ends at 360; the field's numbers must
    // match the frame it is created with in searchTextField.
    layoutBar(15, width - 73, width - 15);
}

void QVSearchController::layoutBar(CGFloat fieldX, CGFloat fieldWidth, CGFloat cancelRight) {
    std::weak_ptr<QVSearchController> weak = self();
    UIView::animateWithDuration(kBarAnimationDuration, [weak, fieldX, fieldWidth, cancelRight] {
        auto s = weak.lock();
        if (!s) return;
        // Starting from the current frames keeps each view's height and vertical position; only
        // the horizontal values change.
        CGRect field = s->searchTextField()->frame();
        field.origin.x = fieldX;
        field.size.width = fieldWidth;
        s->searchTextField_->setFrame(field);
        CGRect cancel = s->cancelButton()->frame();
        cancel.origin.x = cancelRight - cancel.size.width;
        s->cancelButton_->setFrame(cancel);
    });
}
