/*
 * Shows the albums as a table and opens the photo grid of the one tapped. viewDidLoad builds the
 * table, makes the controller its data source and delegate and starts the first load.
 * reloadTableView asks the helper for the albums, stores them in albumArray and reloads the rows,
 * which the data source methods then read by index. The callbacks hold the controller weakly, so
 * an answer that comes after the screen is gone does nothing.
 */
#include "QVImagePicker/AlbumList/QVAlbumTableViewController.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Graphics/UIFont.h"
#include "QVImagePicker/Helpers/UIViewController+QVImagePicker.h"
#include "QVImagePicker/ImageFlow/QVImageFlowViewController.h"
#include "QVImagePicker/QVImagePickerController.h"
#include "QVImagePicker/QVImagePickerHelper.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVAlbumCell);
OBJC_REGISTER(QVUnAuthorizedTipsView);
OBJC_REGISTER(QVAlbumTableViewController);

QVAlbumCell::QVAlbumCell() {
    postImageView = std::make_shared<UIImageView>();
    // Fill keeps the picture's proportions and covers the whole frame; clipping cuts off what
    // sticks out, which would otherwise run into the title.
    postImageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    postImageView->setClipsToBounds(true);
    contentView()->addSubview(postImageView);
    titleLabel = std::make_shared<UILabel>();
    titleLabel->setBackgroundColor(UIColor::clearColor());
    titleLabel->setTextAlignment(NSTextAlignmentLeft);
    contentView()->addSubview(titleLabel);
}

void QVAlbumCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    postImageView->setFrame(CGRectMake(10, 0, 64, b.size.height));
    // The title starts 20 points right of the picture, at 94. In a content view 375 wide it gets
    // 375 - 94 - 10 = 271 points; the max keeps the width from going negative in a very narrow
    // cell.
    const CGFloat x = 10 + 64 + 20;
    titleLabel->setFrame(CGRectMake(x, 1, std::max<CGFloat>(0, b.size.width - x - 10), b.size.height - 2));
}

std::string QVUnAuthorizedTipsView::tipText() {
    const auto name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
    // A display name that is missing or not a string leaves its place in the sentence empty, where
    // get on another JSON type would throw.
    const std::string app = name.is_string() ? name.get<std::string>() : std::string();
    return "请在iPhone的\"设置-隐私-照片\"选项中，\n允许" + app + "访问你的手机相册";
}

QVUnAuthorizedTipsView::QVUnAuthorizedTipsView(CGRect frame) : UIView(frame) {
    imageView = std::make_shared<UIImageView>(QVImagePickerHelper::imageWithName("image_unAuthorized"));
    addSubview(imageView);
    label = std::make_shared<UILabel>();
    label->setText(tipText());
    label->setTextColor(UIColor::blackColor());
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextAlignment(NSTextAlignmentCenter);
    // Zero means no limit on lines, which the line break inside the tip needs.
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakByTruncatingTail);
    label->setBackgroundColor(UIColor::clearColor());
    addSubview(label);
}

void QVUnAuthorizedTipsView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat w = bounds().size.width;
    // Centred across the view: at a width of 375 the picture starts at 122.5. The label begins 30
    // points below its lower edge, at 280.
    imageView->setFrame(CGRectMake((w - 130) / 2, 120, 130, 130));
    label->setFrame(CGRectMake(33, 120 + 130 + 30, std::max<CGFloat>(0, w - 66), 60));
}

QVAlbumTableViewController::~QVAlbumTableViewController() {
    // viewDidLoad registered the table and not the controller, so the table is what has to be
    // removed.
    NSNotificationCenter::defaultCenter()->removeObserver(std::static_pointer_cast<NSObject>(tableView_));
    if (tableView_) {
        // Something else may still hold the table, so its links to this object are cut before the
        // object goes.
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
}

void QVAlbumTableViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle("相册");
    view()->setBackgroundColor(UIColor::whiteColor());
    std::weak_ptr<QVAlbumTableViewController> weak = self_as<QVAlbumTableViewController>();
    const auto back = QVImagePickerHelper::imageWithName("nav_back_ic");
    createBarButtonItemAtPosition(*this, 0, back, back, [weak] {
        if (auto self = weak.lock()) self->cancelAction();
    });
    tableView_ = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->registerClassForCellReuseIdentifier<QVAlbumCell>("QVAlbumCell");
    // An empty footer stops a plain table from drawing separators for blank rows below the last
    // album.
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->setRowHeight(64);
    auto self = self_as<QVAlbumTableViewController>();
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);
    reloadTableView();
    // The table stands in as the observer: it lives exactly as long as the screen's view.
    NSNotificationCenter::defaultCenter()->addObserver(
        tableView_,
        [weak](const NSNotification&) {
            if (auto held = weak.lock()) held->reloadTableView();
        },
        UIApplicationDidBecomeActiveNotification, nullptr);
}

void QVAlbumTableViewController::reloadTableView() {
    std::weak_ptr<QVAlbumTableViewController> weak = self_as<QVAlbumTableViewController>();
    QVImagePickerHelper::requestAlbumListWithCompleteHandler([weak](const std::vector<QVAlbumPtr>& albums) {
        auto self = weak.lock();
        if (!self) return;
        // The row count and the cells both read albumArray, so the new list has to be followed by
        // reloadData below, or the table would work with the count of the old one.
        self->albumArray = albums;
        if (!self->tableView_) return;
        // Without access the empty list says why, and how to give it.
        const auto status = QVImagePickerHelper::authorizationStatus();
        if (status == PHAuthorizationStatus::Denied || status == PHAuthorizationStatus::Restricted) {
            self->showUnAuthorizedTipsView();
        } else {
            // Access may have been granted since the last load, and the tip set then would still
            // stand behind the rows.
            self->tableView_->setBackgroundView(nullptr);
        }
        self->tableView_->reloadData();
    });
}

long QVAlbumTableViewController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(albumArray.size());
}

std::shared_ptr<UITableViewCell> QVAlbumTableViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                          const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCell<QVAlbumCell>("QVAlbumCell");
    const auto row = static_cast<size_t>(indexPath.row());
    // Checked before albumArray is indexed; a row past its end gets the cell back with nothing
    // filled in.
    if (!cell || row >= albumArray.size()) return cell;
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    const auto& album = albumArray[row];
    cell->titleLabel->setAttributedText(album->albumAttributedString());
    // A reused cell still carries another album's picture, which would show until the new one
    // arrives.
    cell->postImageView->setImage(nullptr);
    // The request is in pixels: 60 points on a screen of scale 3 ask for 180 by 180.
    const CGFloat side = 60 * UIScreen::mainScreen()->scale();
    std::weak_ptr<QVAlbumCell> weakCell = cell;
    std::weak_ptr<QVAlbum> weakAlbum = album;
    album->fetchPostImageWithSize(CGSizeMake(side, side), [weakCell](const std::shared_ptr<UIImage>& image) {
        auto held = weakCell.lock();
        if (!held) return;
        held->postImageView->setImage(image ? image : QVImagePickerHelper::imageWithName("assets_placeholder_picture"));
    });
    return cell;
}

void QVAlbumTableViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row());
    if (row < albumArray.size()) {
        auto grid = QVImageFlowViewController::initWithAblum(albumArray[row]);
        // Handed over before the push, so the grid knows the limit by the time its view loads.
        grid->maxCount = maxCount;
        if (auto nav = navigationController()) nav->pushViewController(grid, true);
    }
    // Runs even when nothing was pushed, so the row does not stay highlighted.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void QVAlbumTableViewController::cancelAction() {
    auto picker = qvImagePickerController(*this);
    // This screen closes nothing itself: leaving is up to the picker's delegate. Without a picker,
    // or without a delegate that responds to cancel, the button has no effect.
    if (!picker) return;
    auto delegate = picker->imagePickerDelegate();
    if (delegate && delegate->respondsToCancel()) delegate->qvImagePickerControllerDidCancel(picker.get());
}

void QVAlbumTableViewController::showUnAuthorizedTipsView() {
    if (!tableView_) return;
    tableView_->setBackgroundView(std::make_shared<QVUnAuthorizedTipsView>(tableView_->frame()));
}
