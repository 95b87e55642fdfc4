// A base for table cells laid out with constraints whose height follows
// their content: a subclass builds its subviews inside one container view
// (loadSubViews), installs its constraints (doUpdateConstraints, which runs
// again before every measurement, so it updates or remakes rather than
// adds), and fills the subviews from `model` (updateContents). The height a
// model needs at a width is measured with one prototype cell per class,
// before any cell is shown; the constraint engine answers the fitting size.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "UIKit/UITableViewCell.h"

class LWConstraintTableViewCell : public UITableViewCell {
    OBJC_CLASS(LWConstraintTableViewCell, UITableViewCell)
public:
    // initWithStyle:reuseIdentifier: for the class T: the container, the
    // subclass's subviews and the constraints.
    template <class T = LWConstraintTableViewCell>
    static std::shared_ptr<T> create(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                     std::string reuseIdentifier = "") {
        auto cell = std::make_shared<T>(style, std::move(reuseIdentifier));
        cell->kvSetUp();
        return cell;
    }
    LWConstraintTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<UIView>& layoutContainerView() const { return layoutContainerView_; }
    const std::any& model() const { return model_; }
    // Stores the model and fills the subviews from it.
    void setModel(std::any model);

    // The base constraints (the container fills the content view; the
    // content view hangs from the cell's top at its width), then the
    // subclass's.
    void updateConstraints();
    // The container's least size at the given width (the height is not used).
    CGSize layoutSizeInSize(CGSize size);
    // The same for a model, with the class's prototype cell.
    template <class T>
    static CGSize layoutSizeInSizeWithModel(CGSize size, std::any model) {
        // One prototype per class, made on first use, kept for the process.
        static const std::shared_ptr<T> prototype = create<T>(UITableViewCellStyle::Default, T::class_()->name());
        prototype->setModel(std::move(model));
        return prototype->layoutSizeInSize(size);
    }

    void kvSetUp();

protected:
    virtual void loadSubViews() {}
    virtual void doUpdateConstraints() {}
    virtual void updateContents() {}

private:
    std::shared_ptr<UIView> layoutContainerView_;
    std::any model_;
};
