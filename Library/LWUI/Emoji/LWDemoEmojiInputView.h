// An emoji keyboard: the emoji of one bag of an emoji store in a
// horizontally paged grid, a segmented control to switch bags and "Back"
// and "Delete" keys. It inserts nothing itself: every key goes to its input
// delegate. The helpers at the end insert an emoji text or picture at the
// caret of a text field or text view.
//
// The segments and the grid show the store's bags once updateContent is
// called after the store has loaded; nothing calls it by itself.
#pragma once

#include <memory>
#include <string>

#include "LWUI/Emoji/LWEmojiManager.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UIView.h"

class LWEmojiInputProtocol {
public:
    virtual ~LWEmojiInputProtocol() = default;
    virtual void lwEmojiPerformInputImageWithSize(const std::shared_ptr<UIImage>& image, CGSize size) = 0;
    virtual void lwEmojiPerformInputString(const std::string& text) = 0;
    virtual void lwEmojiPerformBackToNormalKeyboard() = 0;
    // Optional.
    virtual void lwEmojiPerformDeleteBackward() {}
    virtual void lwEmojiPerformDoneForCloseKeyboard() {}
};

class LWDemoEmojiInputView : public UIView,
                             public UICollectionViewDataSource,
                             public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(LWDemoEmojiInputView, UIView)
public:
    // A keyboard over the manager's bags, set up once owned.
    static std::shared_ptr<LWDemoEmojiInputView> initWithLWEmojiManager(const std::shared_ptr<LWEmojiManager>& manager);
    static std::shared_ptr<LWDemoEmojiInputView> create(CGRect frame);
    explicit LWDemoEmojiInputView(CGRect frame);

    std::shared_ptr<UICollectionView> collectionView() const { return collectionView_.lock(); }
    const std::shared_ptr<UISegmentedControl>& subTabSegment() const { return subTabSegment_; }
    int64_t selectedIndex() const { return selectedIndex_; }
    const std::shared_ptr<LWEmojiManager>& emojiManager() const { return emojiManager_; }
    void setEmojiManager(std::shared_ptr<LWEmojiManager> m) { emojiManager_ = std::move(m); }
    std::shared_ptr<LWEmojiInputProtocol> inputDelegate() const { return inputDelegate_.lock(); }
    void setInputDelegate(const std::shared_ptr<LWEmojiInputProtocol>& d) { inputDelegate_ = d; }
    CGSize defaultImageEmojiSize() const { return defaultImageEmojiSize_; }
    void setDefaultImageEmojiSize(CGSize s) { defaultImageEmojiSize_ = s; }

    void updateContent();
    std::shared_ptr<LWEmojiBag> currentEmojiBag() const;
    std::shared_ptr<LWEmojiModel> emojiModelAtIndex(int64_t index) const;
    CGSize contentSizeAt(int64_t index) const;
    std::shared_ptr<UIView> cellContentViewAtIndex(int64_t index) const;

    void backPress();
    void deletePress();
    void donePress();
    void subTabSelect();

    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                              const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                      const NSIndexPath& indexPath) override;
    UIEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UICollectionView*, UICollectionViewLayout*, long) override;
    bool collectionViewShouldSelectItemAtIndexPath(UICollectionView*, const NSIndexPath&) override { return true; }
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;

private:
    void inputViewInitConfig();
    void generateSubViews();
    void updateSegment();
    std::weak_ptr<UICollectionView> collectionView_;
    std::shared_ptr<UISegmentedControl> subTabSegment_;
    int64_t selectedIndex_ = 0;
    std::shared_ptr<LWEmojiManager> emojiManager_;
    std::weak_ptr<LWEmojiInputProtocol> inputDelegate_;
    CGSize defaultImageEmojiSize_ = CGSizeZero;
};

// The selection of a text field as a character range, and setting it.
NSRange LWDemoInputToolBar_selectedRange(const UITextField& field);
void LWDemoInputToolBar_setSelectedRange(UITextField& field, NSRange range);

// Puts a text in place of the selection of a text field or text view (without
// attributes) and leaves the caret after it; other views are left alone.
void lwEmojiInputString(UIView& view, const std::string& text);
// Puts a picture with those bounds in place of a text view's selection and
// answers true; other views: false, nothing changes.
bool lwEmojiInputImageWithRect(UIView& view, const std::shared_ptr<UIImage>& image, CGRect bounds);
