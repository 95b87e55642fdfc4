// One choice of an action sheet: a title and the handler its row runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIView.h"

class JQAlertAction : public NSObject {
    OBJC_CLASS(JQAlertAction, NSObject)
public:
    using Handler = std::function<void(JQAlertAction& action)>;

    // +actionWithTitle:handler:
    static std::shared_ptr<JQAlertAction> actionWithTitleHandler(std::string title, Handler handler);

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const Handler& handler() const { return handler_; }
    void setHandler(Handler h) { handler_ = std::move(h); }
    // The row button the card made for this action (held weakly).
    std::shared_ptr<UIView> hostView() const { return hostView_.lock(); }
    void setHostView(const std::shared_ptr<UIView>& v) { hostView_ = v; }

private:
    std::string title_;
    Handler handler_;
    std::weak_ptr<UIView> hostView_;
};
