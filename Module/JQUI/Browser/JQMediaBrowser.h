// The browser for a mixed gallery of pictures and videos. Picture pages load
// the image CDN's thumbnail with a placeholder box and a spinner, and their
// neighbours are prefetched in a cycle, as in the web image browser. A video
// page shows its frame picture first and plays the video in a player view
// that covers the page.
//
// Playback across pages follows one notification,
// "kJQMediaBrowserPlayerNotification" with user info "play": moving to page
// 0 tells every video page to play, moving to any other page and closing the
// browser tell them to pause. So a video starts by itself only as the first
// item, as the only item, or as the page the browser opens on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Browser/JQImageBrowser.h"
#include "JQUI/Media/JQBasePlayerView.h"
#include "JQUI/Media/JQImagePrefetcherStrategy.h"
#include "JQUI/Views/JQButton.h"
#include "LWUI/Browser/LWImagePreview.h"

inline const char* const kJQMediaBrowserPlayerNotification = "kJQMediaBrowserPlayerNotification";

enum JQMediaBrowserMediaType : unsigned long { JQMediaBrowserMediaTypePicture = 0, JQMediaBrowserMediaTypeVideo = 1 };

// One page of the gallery.
class JQMediaBrowserModel : public NSObject {
    OBJC_CLASS(JQMediaBrowserModel, NSObject)
public:
    unsigned long mediaType = JQMediaBrowserMediaTypePicture;
    // The picture, or the video's frame picture, when already in memory.
    std::shared_ptr<UIImage> image;
    // A picture's URL (its thumbnail URL once the browser is made); a
    // video's address: a URL or a local file path.
    std::string url;
    // A video's frame picture.
    std::string videoFramePicUrl;
    // The page's picture is in the image cache or its load has ended.
    bool pictureLoaded = false;

    bool isVideo() const { return mediaType == JQMediaBrowserMediaTypeVideo; }
};

// Nothing is sent to it; the browser only holds it.
class JQMediaBrowserDelegate {
public:
    virtual ~JQMediaBrowserDelegate() = default;
};

// A page: the preview for pictures and frame pictures, the player view over
// it while a video plays, and a large play button once the video has ended.
class JQMediaBrowserCell : public LWImagePreviewCell, public JQBasePlayerViewDelegate {
    OBJC_CLASS(JQMediaBrowserCell, LWImagePreviewCell)
public:
    static constexpr const char* kReuseIdentifier = "JQMediaBrowserCell";
    // Made in two steps: the notification observers hold the cell weakly.
    static std::shared_ptr<JQMediaBrowserCell> create(CGRect frame = CGRectZero);
    explicit JQMediaBrowserCell(CGRect frame);
    ~JQMediaBrowserCell() override;

    const std::shared_ptr<JQBasePlayerView>& playerView() const { return playerView_; }
    const std::shared_ptr<JQMediaBrowserModel>& model() const { return model_; }
    void setModel(std::shared_ptr<JQMediaBrowserModel> model);
    const std::shared_ptr<JQButton>& playButton() const { return playButton_; }

    // Starts a video model's video, or restarts it from the beginning; a
    // picture model is left alone.
    void playVideo();
    void player(const NSNotification& notification);
    void becomeActive();

    void playerViewPausedForReason(JQBasePlayerView& view, unsigned long reason) override;

    // The address the player is given for a model's url: URLs as they are,
    // anything without "http" as a file path.
    static std::string videoAddress(const std::string& url);

private:
    void observe();

    std::shared_ptr<JQBasePlayerView> playerView_;
    std::shared_ptr<JQMediaBrowserModel> model_;
    std::shared_ptr<JQButton> playButton_;
    std::shared_ptr<NSObject> observerToken_;
};

class JQMediaBrowser : public JQImageBrowser {
    OBJC_CLASS(JQMediaBrowser, JQImageBrowser)
public:
    // Prepares the models (thumbnail URLs, what is cached already) and the
    // prefetcher; the browser shares the model objects with the caller.
    static std::shared_ptr<JQMediaBrowser> initWithImages(const std::vector<std::shared_ptr<JQMediaBrowserModel>>& images,
                                                          const std::vector<std::shared_ptr<UIView>>& views);

    std::vector<std::shared_ptr<JQMediaBrowserModel>> models;
    std::weak_ptr<JQMediaBrowserDelegate> mediaBrowserDelegate;
    std::shared_ptr<JQImagePrefetcherStrategy> prefetchStrategy;
    // From construction until the first page's opening animation has ended.
    bool isFirstLoad = false;

    void contructWithViews(const std::vector<std::shared_ptr<UIView>>& views);
    size_t modelCount() const override { return models.size(); }
    void scrollToIndex(unsigned long page) override;
    void dismiss() override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<JQMediaBrowserModel> modelAt(long page) const;
    void showImage(const std::shared_ptr<JQMediaBrowserCell>& cell, long page, const std::shared_ptr<UIImage>& image);
    void pictureLoaded(const std::shared_ptr<JQMediaBrowserCell>& cell, long page, const std::shared_ptr<UIImage>& image,
                       bool failed, bool fromNetwork, CGRect placeholderBounds);
};
