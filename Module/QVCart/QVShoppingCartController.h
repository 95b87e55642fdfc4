// The shopping cart ("zuderezado://shoppingcart"). It shows the server's
// cart as one rounded card per store group, a bottom panel with the
// all-check, the total and the settle button, and the recommendation feed
// as the list's last section. Every change goes to the server, whose answer,
// the whole cart, replaces what is shown. The edit mode ("编辑"/"完成")
// checks lines on a local copy and deletes them together.
//
// One count change at a time: while one is on its way, and for 0.3 s after
// its answer, further changes are dropped (the line is drawn again from the
// answer, so a dropped tap leaves nothing stale on screen). A success whose
// data is not a cart is handled as a failed call (the shown cart stays).
// The cart is fetched on creation, on pull-down and on retry only, not when
// the screen reappears. Failures and unexpected answers are reported through
// the search module's crash-kit reporter, with the request's path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Views/JQButton.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVCart/QVCartCellDelegate.h"
#include "QVCart/QVCartModel.h"
#include "QVCommodity/QVCommodityListDataManager.h"
#include "QVRefreshView/QVRefreshView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"
#include "UIKit/UILabel.h"

class QVShoppingCartController : public JQBaseController,
                                 public LWRouteTargetProtocol,
                                 public QVCartCellDelegate,
                                 public UICollectionViewDataSource,
                                 public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(QVShoppingCartController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://shoppingcart";
    static constexpr const char* kCheckoutURL = "zuderezado://composeorder";
    static constexpr const char* kNoNetworkMessage = "未检测到网络信号";
    static constexpr const char* kTryLaterMessage = "请您稍后再试~";
    static constexpr const char* kMalformedMessage = "数据类型错误";

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ------------------------------------------------ actions
    void startRequest();
    void selectAll();
    void actionClicked();
    void optionClicked();
    void retryClicked();
    void updateByIds(const std::vector<int64_t>& ids, bool checked) override;
    void deleteByIds(const std::vector<int64_t>& ids) override { deleteByIds(ids, false); }
    void deleteByIds(const std::vector<int64_t>& ids, bool isRepicking);
    void updateCount(int64_t count, int64_t cartItemId, int64_t operation) override;
    void recheckGroupData();

    // ------------------------------------------------ state
    // The shown cart: the edit copy while editing, else the server's.
    QVCartModelPtr model() const { return isRepicking_ ? repickModel_ : onlineModel_; }
    const QVCartModelPtr& onlineModel() const { return onlineModel_; }
    const QVCartModelPtr& repickModel() const { return repickModel_; }
    bool isRepicking() const { return isRepicking_; }
    bool isEmpty() const { return isEmpty_; }
    bool isUpdateCount() const { return isUpdateCount_; }
    bool firstSucceed() const { return firstSucceed_; }

    const std::shared_ptr<UICollectionView>& collection() const { return collection_; }
    const std::shared_ptr<UIButton>& editButton() const { return editButton_; }
    const std::shared_ptr<UIView>& allPannel() const { return allPannel_; }
    const std::shared_ptr<UIButton>& selectAllBtn() const { return selectAllBtn_; }
    const std::shared_ptr<JQButton>& payThemBtn() const { return payThemBtn_; }
    const std::shared_ptr<UILabel>& totalPrice() const { return totalPrice_; }
    const std::shared_ptr<UIView>& errorView() const { return errorView_; }
    const std::shared_ptr<QVCommodityListDataManager>& commodityListDataManager() const { return commodityListDataManager_; }

    // ------------------------------------------------ the list
    long numberOfSectionsInCollectionView(UICollectionView*) override;
    long collectionViewNumberOfItemsInSection(UICollectionView*, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                              const NSIndexPath& indexPath) override;
    std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView* collectionView, const std::string& kind, const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                      const NSIndexPath& indexPath) override;
    UIEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UICollectionView*, UICollectionViewLayout*, long section) override;
    CGFloat collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView*, UICollectionViewLayout*,
                                                                    long section) override;
    CGFloat collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView*, UICollectionViewLayout*,
                                                                         long section) override;
    CGSize collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView*, UICollectionViewLayout*,
                                                               long section) override;
    // The pull-down header that fetches the cart again; off the list in edit mode.
    const std::shared_ptr<QVRefreshView>& refreshView() const { return refreshView_; }

private:
    void constractViews();
    void makeRefreshView();
    void removeRefreshView();
    void endRefreshing();
    void makeBottomPannel();
    void handleData();
    // Applies an answer's cart; false (reported, toasted, nothing changed)
    // when the answer carries no cart.
    bool applyReply(const std::any& data, const std::string& path);
    void actionBtnTitle();
    void requestFailureShowToast(const NSErrorPtr& error, const std::string& path);
    void enterEditMode();
    void leaveEditMode();
    void showErrorView();
    void layoutForCart(bool hasLines);
    std::shared_ptr<QVShoppingCartController> self();

    QVCartModelPtr onlineModel_;
    QVCartModelPtr repickModel_;
    // The one group of the empty cart's placeholder.
    QVCartGroupModelPtr placeholder_;
    bool isRepicking_ = false;
    bool isEmpty_ = false;
    bool isUpdateCount_ = false;
    bool firstSucceed_ = false;
    bool isExpored_ = false;
    std::shared_ptr<UICollectionView> collection_;
    std::shared_ptr<QVRefreshView> refreshView_;
    std::shared_ptr<UIButton> editButton_;
    std::shared_ptr<UIView> allPannel_;
    std::shared_ptr<UIView> optionPannel_;
    std::shared_ptr<UIButton> selectAllBtn_;
    std::shared_ptr<UILabel> selectAllLabel_;
    std::shared_ptr<JQButton> payThemBtn_;
    std::shared_ptr<UILabel> totalPrice_;
    std::shared_ptr<UIView> errorView_;
    std::shared_ptr<QVCommodityListDataManager> commodityListDataManager_;
};
