// Section header and footer views of table views.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

// Section headers and footers: reusable views with a content view and a
// standard text label.
class UITableViewHeaderFooterView : public UIView {
    OBJC_CLASS(UITableViewHeaderFooterView, UIView)
public:
    UITableViewHeaderFooterView();
    explicit UITableViewHeaderFooterView(std::string reuseIdentifier);
    ~UITableViewHeaderFooterView() override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void kvSetReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    virtual void prepareForReuse() {}
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    // Made when first asked for.
    const std::shared_ptr<UILabel>& textLabel();
    std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<UIView>& view);

    void layoutSubviews() override;

private:
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UIView> backgroundView_;
};
