// The picker's first screen: the albums that hold photos, each row with the
// album's newest photo, its title and photo count. A tap opens the album's
// grid; the left bar button tells the picker's delegate the person
// cancelled. The list is read again whenever the app becomes active, so a
// permission granted in the settings shows on return. With no album to show
// the table is empty; when the library's access was refused, the tip that
// says where to grant it stands behind the empty table.
#pragma once

#include <memory>
#include <vector>

#include "QVImagePicker/Models/QVAlbum.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIViewController.h"

class QVAlbumCell : public UITableViewCell {
    OBJC_CLASS(QVAlbumCell, UITableViewCell)
public:
    QVAlbumCell();
    void layoutSubviews() override;
    std::shared_ptr<UIImageView> postImageView;
    std::shared_ptr<UILabel> titleLabel;
};

// The tip behind the table for a library the app may not read.
class QVUnAuthorizedTipsView : public UIView {
    OBJC_CLASS(QVUnAuthorizedTipsView, UIView)
public:
    explicit QVUnAuthorizedTipsView(CGRect frame);
    void layoutSubviews() override;
    static std::string tipText();
    std::shared_ptr<UIImageView> imageView;
    std::shared_ptr<UILabel> label;
};

class QVAlbumTableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
    OBJC_CLASS(QVAlbumTableViewController, UIViewController)
public:
    ~QVAlbumTableViewController() override;
    int maxCount = 0;
    std::vector<QVAlbumPtr> albumArray;

    void viewDidLoad() override;
    void reloadTableView();
    void cancelAction();
    void showUnAuthorizedTipsView();
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                   const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override { return 64; }
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<UITableView> tableView_;
};
