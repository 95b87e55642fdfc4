/*
 * Shows an album as a row with its cover, name and photo count. The three accessors create their
 * view on first use and add it to the content view, and the constructor calls them all.
 * layoutSubviews therefore reads the members directly, without null checks.
 */
#include "JQUI/Capture/JQDropListTableViewCell.h"

#include "JQStyle/JQStyleSpec.h"

OBJC_REGISTER(JQDropListTableViewCell);

namespace {
// If the style spec has no such font, the label keeps its default one. The alpha sets the name
// (0.8) apart from the fainter count (0.5).
std::shared_ptr<UILabel> albumLabel(double alpha) {
    auto label = std::make_shared<UILabel>();
    if (auto font = JQStyleSpec::fontWithFontCode("15_regular")) label->setFont(*font);
    label->setTextColor(UIColor::blackColor().colorWithAlphaComponent(alpha));
    return label;
}
}  // namespace

JQDropListTableViewCell::JQDropListTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    buildLayout();
}

const std::shared_ptr<UIImageView>& JQDropListTableViewCell::coverImageView() {
    if (!coverImageView_) {
        coverImageView_ = std::make_shared<UIImageView>();
        coverImageView_->layer()->setCornerRadius(2);
        coverImageView_->setClipsToBounds(true);
        // Fills the square without distortion; the overhang is cut off by the clipping above.
        coverImageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
        contentView()->addSubview(coverImageView_);
    }
    return coverImageView_;
}

const std::shared_ptr<UILabel>& JQDropListTableViewCell::albumNameLabel() {
    if (!albumNameLabel_) {
        albumNameLabel_ = albumLabel(0.8);
        contentView()->addSubview(albumNameLabel_);
    }
    return albumNameLabel_;
}

const std::shared_ptr<UILabel>& JQDropListTableViewCell::photoNumberLabel() {
    if (!photoNumberLabel_) {
        photoNumberLabel_ = albumLabel(0.5);
        contentView()->addSubview(photoNumberLabel_);
    }
    return photoNumberLabel_;
}

// Called for their side effect of creating the views; layoutSubviews would dereference null
// without this.
void JQDropListTableViewCell::buildLayout() {
    coverImageView();
    albumNameLabel();
    photoNumberLabel();
}

void JQDropListTableViewCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    // Cover 73 points square at (15, 11); the name 14 points right of it and
    // the count 7 points right of the name, both centred on the cover.
    coverImageView_->setFrame(CGRectMake(15, 11, 73, 73));
    // Both labels are sized first, since the positions below depend on their widths and heights.
    albumNameLabel_->sizeToFit();
    photoNumberLabel_->sizeToFit();
    CGRect name = albumNameLabel_->frame();
    // The cover ends at x 88 and its middle is at y 47.5, so a name 20 points high goes to (102,
    // 37.5).
    name.origin = CGPointMake(CGRectGetMaxX(coverImageView_->frame()) + 14, CGRectGetMidY(coverImageView_->frame()) - name.size.height / 2);
    albumNameLabel_->setFrame(name);
    CGRect count = photoNumberLabel_->frame();
    // Uses the name's new frame: a name 60 points wide ends at 162, which puts the count at x 169.
    count.origin = CGPointMake(CGRectGetMaxX(name) + 7, CGRectGetMidY(name) - count.size.height / 2);
    photoNumberLabel_->setFrame(count);
}
