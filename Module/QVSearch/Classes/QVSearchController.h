// The product search screen ("zuderezado://search", optional "keyword": the
// suggested keyword, shown as the field's placeholder and searched when the
// member submits an empty field). The field and the "取消" button sit on the
// navigation bar; below it the history and the results share the same
// place, one visible at a time.
//
// History state: the field leaves room for the cancel button. Results
// state: the field moves right, uncovering the bar's back button, and the
// cancel button leaves the screen. A submit or a tapped history entry
// searches (typed keywords go into the history, trimmed; the query carries
// the text as typed); tapping into the field empties the results without
// leaving them; the field's clear button brings the history back. The
// routing container is known through the base controller's
// LWContainerViewControllerProtocol.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVSearch/Classes/QVSearchRecordsView.h"
#include "QVSearch/Classes/QVSearchResultController.h"
#include "QVSearch/Classes/QVSearchTextField.h"
#include "UIKit/UIButton.h"
#include "UIKit/UITextField.h"

// Where a query's keyword came from; sent to the server with the query.
enum QVSearchKeyWordSource : uint64_t {
    QVSearchKeyWordSourceTyped = 1,
    QVSearchKeyWordSourcePlaceholder = 2,
    QVSearchKeyWordSourceHistory = 3,
};

class QVSearchController : public JQBaseController,
                           public LWRouteTargetProtocol,
                           public UITextFieldDelegate,
                           public QVSearchTextFieldDelegate,
                           public QVSearchRecordDelegate {
    OBJC_CLASS(QVSearchController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://search";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr double kBarAnimationDuration = 0.3;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const std::optional<std::string>& placeHolder() const { return placeHolder_; }
    void setPlaceHolder(std::optional<std::string> placeHolder) { placeHolder_ = std::move(placeHolder); }
    const std::shared_ptr<QVSearchTextField>& searchTextField();
    const std::shared_ptr<UIButton>& cancelButton();
    const std::shared_ptr<QVSearchRecordsView>& searchRecordsView();
    const std::shared_ptr<QVSearchResultController>& searchResultController();

    void showResultWithKeyWordKeyWordType(const std::string& keyWord, uint64_t keyWordType);
    void textFieldWithBackButton();
    void textFieldWithCancelButton();
    void clickCancel();
    void textDidChange(UITextField* textField);

    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidBeginEditing(UITextField* textField) override;
    void didClickTheClearButton() override;
    void didScrollSearchRecordsView() override;
    void didSelectSearchRecord(const std::string& entry) override;
    void didClickTableView() override;

private:
    void setupNavigationItems();
    void initSubviews();
    // Moves the field and the cancel button's right edge, animated.
    void layoutBar(CGFloat fieldX, CGFloat fieldWidth, CGFloat cancelRight);
    std::shared_ptr<QVSearchController> self();

    std::optional<std::string> placeHolder_;
    std::shared_ptr<QVSearchTextField> searchTextField_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<QVSearchRecordsView> searchRecordsView_;
    std::shared_ptr<QVSearchResultController> searchResultController_;
    // The keyboard is asked for once the screen is in a window.
    bool wantsKeyboard_ = false;
};
