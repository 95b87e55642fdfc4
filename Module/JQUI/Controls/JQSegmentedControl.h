// A row of equal-width text segments inside a rounded, hairline-bordered
// capsule; exactly the segment at `selectedIndex` is drawn selected, and a
// weak delegate hears every store of the selection (a tap on the selected
// segment too). Segment i carries the tag 200 + i.
//
// The segments are laid out at every layout pass from the control's size
// then, so a control resized after creation keeps its segments filling it.
// An index outside the segments selects none and is still reported.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/UIFont.h"
#include "JQUI/Views/JQButton.h"
#include "UIKit/UIView.h"

class JQSegmentedControl;

class JQSegmentedControlDelegate {
public:
    virtual ~JQSegmentedControlDelegate() = default;
    virtual void segmentedControlDidSelectAtIndex(JQSegmentedControl* control, int64_t index) {}
};

class JQSegmentedControl : public UIView {
    OBJC_CLASS(JQSegmentedControl, UIView)
public:
    static constexpr long kTagBase = 200;

    // nullptr without at least one title.
    static std::shared_ptr<JQSegmentedControl> create(CGRect frame, const std::vector<std::string>& titles,
                                                      std::optional<UIFont> font = std::nullopt);
    JQSegmentedControl(CGRect frame, std::vector<std::string> titles);

    const std::vector<std::string>& titles() const { return titles_; }
    const std::vector<std::shared_ptr<JQButton>>& buttons() const { return buttons_; }
    const std::shared_ptr<UIView>& containerView() const { return container_; }
    int64_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int64_t index);
    std::shared_ptr<JQSegmentedControlDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQSegmentedControlDelegate>& delegate) { delegate_ = delegate; }

    void didClickButton(const id& sender);
    void layoutSubviews() override;

private:
    void loadSubviewsWithFont(std::optional<UIFont> font);
    void selectedIndexChange();

    std::vector<std::string> titles_;
    std::vector<std::shared_ptr<JQButton>> buttons_;
    std::shared_ptr<UIView> container_;
    int64_t selectedIndex_ = 0;
    std::weak_ptr<JQSegmentedControlDelegate> delegate_;
};
