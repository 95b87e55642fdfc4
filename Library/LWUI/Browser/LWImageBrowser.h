// The base of the full-screen image browsers: a horizontally paging
// collection view the size of the view, one section a page; a subclass or
// another object is its data source and delegate. It presents itself over
// the key window's root screen and, at its first layout only, scrolls to the
// page it was opened at (when that page exists).
#pragma once

#include <memory>

#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegate.h"
#include "UIKit/UIViewController.h"

class LWImageBrowser : public UIViewController {
    OBJC_CLASS(LWImageBrowser, UIViewController)
public:
    LWImageBrowser();
    const std::shared_ptr<UICollectionView>& collectionView();
    long currentPage = 0;
    bool initialScrollDone = false;
    bool showTag = false;

    void loadViews();
    void viewDidLayoutSubviews() override;
    void showFromIndex(long index);
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource);

private:
    std::shared_ptr<UICollectionView> collectionView_;
};
