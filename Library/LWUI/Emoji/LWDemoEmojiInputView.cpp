/*
 * Shows one bag of an emoji store as a paged grid and passes key presses and taps to a weakly held
 * delegate. The factories put the view in a shared_ptr before its subviews are built, because the
 * grid and the keys need a share of its ownership. The selected segment's index picks the bag, and
 * the grid's count, sizes, cells and taps all find their emoji by position in that bag. The free
 * functions at the end stand apart from the view: they splice text or a picture into the
 * attributed text of a field or text view.
 */
#include "LWUI/Emoji/LWDemoEmojiInputView.h"

#include "Graphics/NSStringDrawing.h"
#include "Graphics/NSTextAttachment.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"

OBJC_REGISTER(LWDemoEmojiInputView);

namespace {

const char* const kCellIdentifier = "UICollectionViewCell";
// With margins and sizes all flexible, a resize of the keyboard is shared out among them, so the
// parts keep their places relative to one another.
constexpr UIViewAutoresizing kFlexibleAll =
    UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin |
    UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin;

// Serves both the cell size and the label frame of a text emoji, so the two agree on how large the
// text is.
CGSize measuredText(const std::string& text) {
    NSAttributes a;
    a.font = UIFont::systemFontOfSizeWeight(24, UIFontWeightLight);
    return NSStringSizeWithAttributes(text, a);
}

}  // namespace

LWDemoEmojiInputView::LWDemoEmojiInputView(CGRect frame) : UIView(frame) {}

// Setup runs here and not in the constructor: generateSubViews calls shared_from_this, which
// throws while no shared_ptr owns the view yet. The frame passed in is replaced during that setup.
std::shared_ptr<LWDemoEmojiInputView> LWDemoEmojiInputView::create(CGRect frame) {
    auto view = std::make_shared<LWDemoEmojiInputView>(frame);
    view->inputViewInitConfig();
    return view;
}

std::shared_ptr<LWDemoEmojiInputView> LWDemoEmojiInputView::initWithLWEmojiManager(
    const std::shared_ptr<LWEmojiManager>& manager) {
    auto view = create(CGRectMake(0, 0, 200, 200));
    view->emojiManager_ = manager;
    return view;
}

void LWDemoEmojiInputView::inputViewInitConfig() {
    const bool landscape = UIInterfaceOrientationIsLandscape(UIScreen::interfaceOrientation());
    // The frame must be set before generateSubViews, which lays everything out from it. At 320 x
    // 216 the grid is 186 high, the keys sit at y = 186 and the segments get the 210 points
    // between the two 55-point keys.
    setFrame(landscape ? CGRectMake(0, 0, 480, 162) : CGRectMake(0, 0, 320, 216));
    setAutoresizingMask(kFlexibleAll);
    generateSubViews();
}

void LWDemoEmojiInputView::generateSubViews() {
    const CGFloat w = frame().size.width, h = frame().size.height;
    auto self = std::static_pointer_cast<LWDemoEmojiInputView>(shared_from_this());
    std::weak_ptr<LWDemoEmojiInputView> weak = self;

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    auto grid = std::make_shared<UICollectionView>(CGRectMake(0, 0, w, h - 30), layout);
    grid->setPagingEnabled(true);
    grid->setBackgroundColor(UIColor::grayColor());
    grid->setAutoresizingMask(kFlexibleAll);
    // The aliasing constructor shares this view's ownership count while pointing at its data
    // source base, so no second owner of the same object comes about.
    grid->setDataSource(std::shared_ptr<UICollectionViewDataSource>(self, static_cast<UICollectionViewDataSource*>(this)));
    grid->setDelegate(std::shared_ptr<UICollectionViewDelegate>(self, static_cast<UICollectionViewDelegate*>(this)));
    grid->registerClassForCellWithReuseIdentifier(UICollectionViewCell::class_(), kCellIdentifier);
    addSubview(grid);
    // The member is weak, so the view tree is what keeps the grid alive after this function; every
    // user of collectionView() has to check for nullptr.
    collectionView_ = grid;

    const auto key = [&](const char* title, CGRect frame, void (LWDemoEmojiInputView::*action)()) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(frame);
        button->setBackgroundColor(UIColor::orangeColor());
        button->setTitle(title, UIControlStateNormal);
        button->setAutoresizingMask(kFlexibleAll);
        button->addActionForControlEvents(
            [weak, action](UIControl&) {
                // The view holds the button and the button holds this action, so a strong capture
                // of the view would close a cycle and neither would be freed.
                if (auto s = weak.lock()) ((*s).*action)();
            },
            UIControlEventTouchDown);
        addSubview(button);
    };
    key("Back", CGRectMake(0, h - 30, 55, 30), &LWDemoEmojiInputView::backPress);
    key("Delete", CGRectMake(w - 55, h - 30, 55, 30), &LWDemoEmojiInputView::deletePress);

    subTabSegment_ = std::make_shared<UISegmentedControl>(CGRectMake(55, h - 30, w - 110, 30));
    subTabSegment_->setAutoresizingMask(kFlexibleAll);
    subTabSegment_->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto s = weak.lock()) s->subTabSelect();
        },
        UIControlEventValueChanged);
    addSubview(subTabSegment_);
}

// Segments go in by bag order, so a segment's index is also its bag's index; subTabSelect stores
// it on that basis.
void LWDemoEmojiInputView::updateSegment() {
    subTabSegment_->removeAllSegments();
    auto bags = emojiManager_ ? emojiManager_->emojiBagArray() : nullptr;
    if (!bags) return;
    for (size_t i = 0; i < bags->size(); ++i) {
        subTabSegment_->insertSegmentWithTitle((*bags)[i]->name, static_cast<long>(i), false);
    }
}

void LWDemoEmojiInputView::updateContent() {
    updateSegment();
    if (auto grid = collectionView()) grid->reloadData();
}

// Answers nullptr without a manager, before the first load has ended, for a selection of -1 (no
// segment) and for an index left beyond the end when a reload brought fewer bags.
std::shared_ptr<LWEmojiBag> LWDemoEmojiInputView::currentEmojiBag() const {
    auto bags = emojiManager_ ? emojiManager_->emojiBagArray() : nullptr;
    if (!bags || selectedIndex_ < 0 || static_cast<size_t>(selectedIndex_) >= bags->size()) return nullptr;
    return (*bags)[static_cast<size_t>(selectedIndex_)];
}

// Position means the map's order, which compares identifiers as strings: "10" comes before "2".
// The map has no random access, so item 30 costs 30 steps.
std::shared_ptr<LWEmojiModel> LWDemoEmojiInputView::emojiModelAtIndex(int64_t index) const {
    auto bag = currentEmojiBag();
    if (!bag || index < 0 || static_cast<size_t>(index) >= bag->emojiMap.size()) return nullptr;
    auto it = bag->emojiMap.begin();
    std::advance(it, index);
    return it->second;
}

// The cell size for an item. A picture takes its bag's size, narrowed to a sixth of the grid's
// width when wider, plus 10 each way. With a grid 320 wide the limit is about 53.3, so a 100 x 50
// picture gets a ratio of 0.533 and a cell of about 63.3 x 36.7.
CGSize LWDemoEmojiInputView::contentSizeAt(int64_t index) const {
    auto emoji = emojiModelAtIndex(index);
    if (emoji && emoji->image()) {
        const CGSize size = emoji->size();
        // Only 0 x 0 counts as no size given; the default, or 60 x 60 when that is zero too, is
        // then used without the extra 10.
        if (size.width == 0 && size.height == 0) {
            return defaultImageEmojiSize_.width == 0 && defaultImageEmojiSize_.height == 0 ? CGSizeMake(60, 60)
                                                                                           : defaultImageEmojiSize_;
        }
        auto grid = collectionView();
        const float m = static_cast<float>(grid ? grid->frame().size.width : frame().size.width) / 6.0f;
        if (size.width > m) {
            const float ratio = m / static_cast<float>(size.width);
            return CGSizeMake(m + 10, size.height * ratio + 10);
        }
        return CGSizeMake(size.width + 10, size.height + 10);
    }
    // The 10 extra points leave 5 on each side of the label, which cellContentViewAtIndex places
    // at (5, 5).
    if (emoji && emoji->text()) {
        const CGSize s = measuredText(*emoji->text());
        return CGSizeMake(s.width + 10, s.height + 10);
    }
    // Reached for an index outside the bag and for an emoji whose picture could not be read; the
    // latter still takes up a cell.
    return CGSizeMake(60, 60);
}

std::shared_ptr<UIView> LWDemoEmojiInputView::cellContentViewAtIndex(int64_t index) const {
    auto emoji = emojiModelAtIndex(index);
    if (!emoji) return nullptr;
    if (auto image = emoji->image()) {
        const CGSize size = contentSizeAt(index);
        auto view = std::make_shared<UIImageView>(CGRectMake(5, 5, size.width, size.height));
        view->setImage(image);
        return view;
    }
    if (const std::string* text = emoji->text()) {
        const CGSize size = measuredText(*text);
        auto label = std::make_shared<UILabel>(CGRectMake(5, 5, size.width, size.height));
        label->setText(*text);
        return label;
    }
    return nullptr;
}

void LWDemoEmojiInputView::backPress() {
    selectedIndex_ = 0;
    if (auto d = inputDelegate()) d->lwEmojiPerformBackToNormalKeyboard();
}

void LWDemoEmojiInputView::deletePress() {
    if (auto d = inputDelegate()) d->lwEmojiPerformDeleteBackward();
}

void LWDemoEmojiInputView::donePress() {
    if (auto d = inputDelegate()) d->lwEmojiPerformDoneForCloseKeyboard();
}

void LWDemoEmojiInputView::subTabSelect() {
    // The control reports -1 when nothing is selected; currentEmojiBag then finds no bag and the
    // reloaded grid is empty.
    selectedIndex_ = subTabSegment_->selectedSegmentIndex();
    if (auto grid = collectionView()) grid->reloadData();
}

long LWDemoEmojiInputView::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    auto bag = currentEmojiBag();
    return bag ? static_cast<long>(bag->emojiMap.size()) : 0;
}

std::shared_ptr<UICollectionViewCell> LWDemoEmojiInputView::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath);
    // This is a copy of the list, so taking views out of the cell does not disturb the loop.
    // Without the clearing, a reused cell would show its former emoji under the new one.
    const auto subviews = cell->contentView()->subviews();
    for (const auto& v : subviews) v->removeFromSuperview();
    if (auto view = cellContentViewAtIndex(indexPath.item())) cell->contentView()->addSubview(view);
    return cell;
}

CGSize LWDemoEmojiInputView::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                                       const NSIndexPath& indexPath) {
    return contentSizeAt(indexPath.item());
}

UIEdgeInsets LWDemoEmojiInputView::collectionViewLayoutInsetForSectionAtIndex(UICollectionView*, UICollectionViewLayout*,
                                                                              long) {
    return UIEdgeInsetsMake(5, 5, 5, 5);
}

// The delegate gets the bag's size, then the default, then 60 x 60, with neither the grid's
// narrowing nor its 10 points: a 100 x 50 picture is passed on as 100 x 50. An emoji with no
// content is ignored.
void LWDemoEmojiInputView::collectionViewDidSelectItemAtIndexPath(UICollectionView*, const NSIndexPath& indexPath) {
    auto emoji = emojiModelAtIndex(indexPath.item());
    auto d = inputDelegate();
    if (!emoji || !d) return;
    if (auto image = emoji->image()) {
        CGSize size = emoji->size();
        if (size.width == 0 && size.height == 0) size = defaultImageEmojiSize_;
        if (size.width == 0 && size.height == 0) size = CGSizeMake(60, 60);
        d->lwEmojiPerformInputImageWithSize(image, size);
    } else if (const std::string* text = emoji->text()) {
        d->lwEmojiPerformInputString(*text);
    }
}

// ------------------------------------------------------------ inserting

NSRange LWDemoInputToolBar_selectedRange(const UITextField& field) { return field.selectedRange(); }

void LWDemoInputToolBar_setSelectedRange(UITextField& field, NSRange range) { field.setSelectedRange(range); }

namespace {
// A view without text yields an empty string, so the first insertion takes the same path as later
// ones.
NSMutableAttributedString attributedCopy(const std::optional<NSAttributedString>& text) {
    return text ? NSMutableAttributedString(*text) : NSMutableAttributedString();
}

// A selection cut to the text, so a stale one cannot reach past its end.
NSRange within(NSRange r, size_t length) {
    // The start is cut first, so length - start cannot wrap below zero. For a text of length 5,
    // {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}, an insertion at the end.
    const size_t start = std::min(r.location, length);
    return {start, std::min(r.length, length - start)};
}
}  // namespace

void lwEmojiInputString(UIView& view, const std::string& text) {
    const NSAttributedString inserted(text);
    if (auto* field = dynamic_cast<UITextField*>(&view)) {
        NSMutableAttributedString a = attributedCopy(field->attributedText());
        const NSRange r = within(LWDemoInputToolBar_selectedRange(*field), a.length());
        a.replaceCharactersInRangeWithAttributedString(r, inserted);
        field->setAttributedText(NSAttributedString(a));
        // The caret is set after the text, as its new place may not exist in the old one. It
        // advances by the attributed string's own length, not the bytes of the std::string.
        // Inserting "ab" over {1, 3} of "hello" gives "habo" with the caret at 3.
        LWDemoInputToolBar_setSelectedRange(*field, {r.location + inserted.length(), 0});
    } else if (auto* textView = dynamic_cast<UITextView*>(&view)) {
        NSMutableAttributedString a = attributedCopy(textView->attributedText());
        const NSRange r = within(textView->selectedRange(), a.length());
        a.replaceCharactersInRangeWithAttributedString(r, inserted);
        textView->setAttributedText(NSAttributedString(a));
        textView->setSelectedRange({r.location + inserted.length(), 0});
    }
}

bool lwEmojiInputImageWithRect(UIView& view, const std::shared_ptr<UIImage>& image, CGRect bounds) {
    auto* textView = dynamic_cast<UITextView*>(&view);
    if (!textView) return false;
    NSMutableAttributedString a = attributedCopy(textView->attributedText());
    auto attachment = std::make_shared<NSTextAttachment>();
    // Without an image the attachment still goes in with its bounds, and the answer is still true.
    if (image) attachment->setImage(image->CGImage(), image->scale());
    attachment->setBounds(bounds);
    const NSRange r = within(textView->selectedRange(), a.length());
    a.replaceCharactersInRangeWithAttributedString(r, NSTextAttachment::attributedStringWithAttachment(attachment));
    textView->setAttributedText(NSAttributedString(a));
    // An attachment takes up exactly one character in the text, whatever its bounds.
    textView->setSelectedRange({r.location + 1, 0});
    return true;
}
