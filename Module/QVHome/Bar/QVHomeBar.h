// The bar laid over the top of the home table: the doodle picture at the
// left, the search and message entries (an 18-point icon over a 10-point
// caption each) at the right, a red dot on messages while the server reports
// unread ones.
//
// Over the top banner the bar is transparent with white icons; as the last
// bar-height of the banner scrolls under it, it fades to an opaque white bar
// with dark icons and the title picture in place of the doodle
// (processTheScroll). The bar asks the unread count once, at creation, and
// resets the app icon's badge number then and whenever the app becomes
// active. Main thread only; the callbacks it hands out hold it weakly.
#pragma once

#include <memory>

#include "QVHome/Data/QVHomePageResourceModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVHomeBar : public UIView {
    OBJC_CLASS(QVHomeBar, UIView)
public:
    // Builds the views only; create() also starts the unread query and the
    // observations, which need the bar's own shared pointer.
    explicit QVHomeBar(CGRect frame = CGRectZero);
    ~QVHomeBar() override;
    static std::shared_ptr<QVHomeBar> create(CGRect frame);

    // The bar's height: the status bar plus 50.
    static CGFloat barHeight();

    // Takes the feed: the doodle picture and whether the search entry shows.
    void setModel(const std::shared_ptr<QVHomePageResourceModel>& model);
    const std::shared_ptr<QVHomePageResourceModel>& model() const { return model_; }

    // The table's vertical content offset: sets the bar's look.
    void processTheScroll(CGFloat offsetY);

    void doodleTaped();
    void searchTaped();
    void msgTaped();
    static void setApplicationIconBadgeNumberZero();
    void addObservers();
    void applicationDidBecomeActive();

    // The built-in message page: the H5 host's "/qv/message-push" with
    // "appConfig=1_1_2", inside the web page route.
    static std::string defaultMessageURL();

    const std::shared_ptr<UIView>& iconContainer() const { return iconContainer_; }
    const std::shared_ptr<UIImageView>& doodleOnline() const { return doodleOnline_; }
    const std::shared_ptr<UIImageView>& doodleTitle() const { return doodleTitle_; }
    const std::shared_ptr<UIView>& messageContainerView() const { return messageContainerView_; }
    const std::shared_ptr<UIView>& searchContainerView() const { return searchContainerView_; }
    const std::shared_ptr<UIView>& badge() const { return badge_; }
    const std::shared_ptr<UILabel>& searchText() const { return searchText_; }
    const std::shared_ptr<UIImageView>& searchIcon() const { return searchIcon_; }
    const std::shared_ptr<UILabel>& msgText() const { return msgText_; }
    const std::shared_ptr<UIImageView>& msgIcon() const { return msgIcon_; }

private:
    void startUnreadQuery();

    std::shared_ptr<UIView> iconContainer_;
    std::shared_ptr<UIImageView> doodleOnline_;
    std::shared_ptr<UIImageView> doodleTitle_;
    std::shared_ptr<UIView> messageContainerView_;
    std::shared_ptr<UIView> searchContainerView_;
    std::shared_ptr<UIView> badge_;
    std::shared_ptr<UILabel> searchText_;
    std::shared_ptr<UIImageView> searchIcon_;
    std::shared_ptr<UILabel> msgText_;
    std::shared_ptr<UIImageView> msgIcon_;
    std::shared_ptr<QVHomePageResourceModel> model_;
    std::shared_ptr<NSObject> observerToken_;
};
