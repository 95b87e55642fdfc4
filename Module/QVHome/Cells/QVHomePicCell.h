// Row type 5, a picture of a titled group: the card's media at the row's
// localMediaIndex, 22 in from both sides, as tall as the picture is at that
// width. Animated GIF pictures play. Its source is the media's pictureUrl:
// a remote address (or nothing) through the image loader, "home_gif…" the
// app's GIF resource of that name, any other name the app's resource
// picture. A tap anywhere on the row opens the media's jumpUrl and records
// "click_homepage_purchase" (card title as "name", jumpUrl as "contentid");
// a media without jumpUrl opens and records nothing.
//
// A media whose aspect ratio is zero, missing or not finite has no picture
// height: such a row, like a row whose index lies past the card's media,
// takes only its margins (the picture shows no room) instead of an
// infinite height.
#pragma once

#include <memory>

#include "QVHome/Cells/QVHomeBaseCell.h"
#include "UIKit/UIImageView.h"

class QVHomePicCell : public QVHomeBaseCell {
    OBJC_CLASS(QVHomePicCell, QVHomeBaseCell)
public:
    QVHomePicCell() : QVHomePicCell(UITableViewCellStyle::Default, "") {}
    QVHomePicCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static double topMargin() { return 0; }
    static double bottomMargin() { return 0; }
    static double leftMargin() { return 22; }
    static double rightMargin() { return 22; }
    static CGFloat cellHeightWithModel(const QVHomePageCardModelPtr& model);

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageCardModelPtr& model() const { return model_; }
    // The row's tap.
    void tap();

    const std::shared_ptr<UIImageView>& pic() const { return pic_; }
    void layoutSubviews() override;

protected:
    // The class margins of the cell's own class (top, left, bottom, right).
    virtual UIEdgeInsets margins() const;
    // The row height for margins: the media's height at the width left
    // between the side margins, plus the top and bottom margins.
    static CGFloat heightWithMargins(const QVHomePageCardModelPtr& model, UIEdgeInsets margins);

private:
    QVHomePageMediaModelPtr media() const;
    QVHomePageCardModelPtr model_;
    std::shared_ptr<UIImageView> pic_;
};
