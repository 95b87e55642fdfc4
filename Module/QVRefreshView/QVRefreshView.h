// The app's pull-down refresh header and automatic load-more footer: the
// refresh control's state header and footer, each with the in-house arc
// spinner (15 × 15, the brand red) left of its state text, running while
// refreshing. The header fades its spinner out when a refresh ends.
#pragma once

#include <functional>
#include <memory>

#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"
#include "QVRefreshView/QVRefreshControl.h"

class QVRefreshView : public QVRefreshStateHeader {
    OBJC_CLASS(QVRefreshView, QVRefreshStateHeader)
public:
    static std::shared_ptr<QVRefreshView> headerWithRefreshingBlock(std::function<void()> block);

    const std::shared_ptr<OVKSNBActivityIndicatorView>& loadingView();
    void setLoadingView(std::shared_ptr<OVKSNBActivityIndicatorView> view) { loadingView_ = std::move(view); }
    // The style is not used: the spinner is made anew on its next read.
    void setActivityIndicatorViewStyle(long style);

    void placeSubviews() override;
    void setState(QVRefreshState state) override;

private:
    std::shared_ptr<OVKSNBActivityIndicatorView> loadingView_;
};

class QVRefreshFooterView : public QVRefreshAutoStateFooter {
    OBJC_CLASS(QVRefreshFooterView, QVRefreshAutoStateFooter)
public:
    static std::shared_ptr<QVRefreshFooterView> footerWithRefreshingBlock(std::function<void()> block);

    const std::shared_ptr<OVKSNBActivityIndicatorView>& loadingView();
    void setLoadingView(std::shared_ptr<OVKSNBActivityIndicatorView> view) { loadingView_ = std::move(view); }
    void setActivityIndicatorViewStyle(long style);

    void placeSubviews() override;
    void setState(QVRefreshState state) override;

private:
    std::shared_ptr<OVKSNBActivityIndicatorView> loadingView_;
};
