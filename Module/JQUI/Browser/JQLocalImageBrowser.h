// Pictures already in memory, a "page/pages" label in a dark bar at the
// bottom and, when asked, a delete button that hands the current picture to
// the action delegate and closes.
#pragma once

#include <memory>
#include <vector>

#include "JQUI/Browser/JQImageBrowser.h"
#include "UIKit/UILabel.h"

// One page of the local browser.
struct JQLocalImageBrowserItem {
    std::shared_ptr<UIImage> img;
    bool withDeletion = false;
};

class JQLocalImageBrowser : public JQImageBrowser {
    OBJC_CLASS(JQLocalImageBrowser, JQImageBrowser)
public:
    static constexpr long kDeleteButtonTag = 9999;

    static std::shared_ptr<JQLocalImageBrowser> initWithImages(const std::vector<std::shared_ptr<UIImage>>& images,
                                                               const std::vector<std::shared_ptr<UIView>>& views,
                                                               bool withDeletion);
    std::vector<JQLocalImageBrowserItem> models;
    const std::shared_ptr<UILabel>& bottomLabel();

    void loadBottomView();
    size_t modelCount() const override { return models.size(); }
    void scrollToIndex(unsigned long page) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;
    void actionButtonClicked();

private:
    std::shared_ptr<UILabel> bottomLabel_;
    std::shared_ptr<UIView> bottomBar_;
};
