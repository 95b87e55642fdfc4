// The table pieces of the app's screens: a table with the app's plain look,
// a cell base with a touch highlight and a corner position, a cell that
// rounds itself by that position, and the table-screen template.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQStaticTableViewCellData.h"
#include "UIKit/UITableView.h"

// -[UITableView adaptIOS]: from system 11 no estimated heights and no
// automatic content-inset adjustment; from 15 no padding above headers.
void adaptIOS(UITableView& table);

class JQTableView : public UITableView {
    OBJC_CLASS(JQTableView, UITableView)
public:
    JQTableView();
    explicit JQTableView(CGRect frame);
    JQTableView(CGRect frame, UITableViewStyle style);
    // No separators, the platform white, no scroll indicators.
    void configStyle();
};

class JQTableViewCell : public UITableViewCell {
    OBJC_CLASS(JQTableViewCell, UITableViewCell)
public:
    JQTableViewCell() : JQTableViewCell(UITableViewCellStyle::Default, "") {}
    JQTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const UIColor& jqHighlightedColor() const { return jqHighlightedColor_; }
    void setJqHighlightedColor(UIColor c) { jqHighlightedColor_ = std::move(c); }
    const std::optional<UIColor>& highlightedColor() const { return highlightedColor_; }
    void setHighlightedColor(std::optional<UIColor> c) { highlightedColor_ = std::move(c); }
    const std::optional<UIColor>& selectedColor() const { return selectedColor_; }
    void setSelectedColor(std::optional<UIColor> c) { selectedColor_ = std::move(c); }
    JQCellCornerType cornerType() const { return cornerType_; }
    virtual void setCornerType(JQCellCornerType type) { cornerType_ = type; setNeedsLayout(); }
    const std::optional<UIColor>& originalColor() const { return originalColor_; }
    void setOriginalColor(std::optional<UIColor> c) { originalColor_ = std::move(c); }

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    UIColor jqHighlightedColor_;
    std::optional<UIColor> highlightedColor_;
    std::optional<UIColor> selectedColor_;
    JQCellCornerType cornerType_ = 0;
    std::optional<UIColor> originalColor_;
};

// A cell of a rounded group: inset by 10 pt on both sides and rounded by
// its corner position (radius 8).
class JQCornerBaseCell : public JQTableViewCell {
    OBJC_CLASS(JQCornerBaseCell, JQTableViewCell)
public:
    JQCornerBaseCell() : JQCornerBaseCell(UITableViewCellStyle::Default, "") {}
    JQCornerBaseCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void layoutSubviews() override;
    void setCornerFrame(CGRect frame) { setFrame(frame); }
};

// The table-screen template; subclasses register their own address and
// override setupNavigationItems and initSubviews.
class JQTableController : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(JQTableController, JQBaseController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    // A placeholder outside the app scheme: the template itself never opens.
    static std::string urlPath() { return "brisval://<#string#>"; }
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override { JQBaseController::viewWillAppear(animated); }
    void viewDidAppear(bool animated) override { JQBaseController::viewDidAppear(animated); }
    void viewWillDisappear(bool animated) override { JQBaseController::viewWillDisappear(animated); }
    void viewDidDisappear(bool animated) override { JQBaseController::viewDidDisappear(animated); }
    void viewDidLayoutSubviews() override { JQBaseController::viewDidLayoutSubviews(); }

    // Sets the placeholder title "<##>".
    virtual void setupNavigationItems();
    virtual void initSubviews() {}
};
