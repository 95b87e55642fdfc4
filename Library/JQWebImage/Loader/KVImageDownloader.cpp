/*
 * Runs image downloads under a limit on how many are active and hands the decoded picture, or an
 * error, to the completion. downloadImageWithURL wraps the call in a token, puts it in a line and
 * calls Lines::startWaiting, which makes and resumes tasks while places are free. When a task
 * ends, its handler checks the response, decodes the bytes, finishes the token and gives the place
 * back, which starts the next download. Lines has its own mutex for the lines, the count and the
 * session; the downloader's mutex covers running_.
 */
#include "JQWebImage/Loader/KVImageDownloader.h"

#include <algorithm>
#include <utility>

#include "Graphics/ImageIO.h"
#include "JQWebImage/Loader/KVImageCoder.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSOperationQueue.h"
#include "Net/NSURLSessionConfiguration.h"

NSErrorPtr KVWebImageMakeError(long code, const std::string& description) {
    return NSError::errorWithDomain(KVWebImageErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
}

NSErrorPtr KVWebImageCancellationError(const NSErrorPtr& error) {
    if (error && error->domain == KVWebImageErrorDomain && error->code == KVWebImageErrorCancelled) return error;
    return KVWebImageMakeError(KVWebImageErrorCancelled, "Operation cancelled by user");
}

KVImageDownloadToken::KVImageDownloadToken(std::shared_ptr<NSURL> url, KVImageDownloaderCompletedBlock completed)
    : url_(std::move(url)), completed_(std::move(completed)) {}

void KVImageDownloadToken::setTask(std::shared_ptr<NSURLSessionDataTask> task) {
    std::lock_guard lock(mutex_);
    task_ = std::move(task);
}

bool KVImageDownloadToken::finish(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data,
                                  const NSErrorPtr& error) {
    KVImageDownloaderCompletedBlock completed;
    {
        // The completion is taken out under the lock, so when cancel() and the end of a download
        // race, just one of them gets it. It is cleared explicitly because a moved-from
        // std::function is left in an unspecified state. Dropping task_ breaks the ring in which
        // the token holds the task, the task its handler and the handler the token.
        std::lock_guard lock(mutex_);
        completed = std::move(completed_);
        completed_ = nullptr;
        task_.reset();
    }
    if (!completed) return false;
    dispatch_async(dispatch_get_main_queue(), [completed, image, data, error] { completed(image, data, error, true); });
    return true;
}

void KVImageDownloadToken::cancel() {
    // The flag is set before task_ is read, while startWaiting stores the task before it reads the
    // flag. Whichever comes second sees the other, so the task is cancelled either way.
    if (cancelled_.exchange(true)) return;
    std::shared_ptr<NSURLSessionDataTask> task;
    {
        std::lock_guard lock(mutex_);
        // Copied before finish, which clears task_.
        task = task_;
    }
    finish(nullptr, std::nullopt, KVWebImageCancellationError(nullptr));
    if (task) task->cancel();
}

// The task handlers share ownership of this, so a download that ends after the downloader is gone
// can still give back its place.
struct KVImageDownloader::Lines {
    // A waiting download holds no request or task yet: they are made as the
    // download starts, so thousands of prefetches waiting cost little more
    // than their addresses.
    struct Waiting {
        std::shared_ptr<KVImageDownloadToken> token;
        std::function<std::shared_ptr<NSURLSessionDataTask>(NSURLSession&)> makeTask;
        std::shared_ptr<std::atomic<bool>> started;
    };
    std::mutex mutex;
    std::deque<Waiting> normal, low;
    std::shared_ptr<NSURLSession> session;  // the downloader's session of the moment
    size_t active = 0;
    size_t maxConcurrent = kDefaultMaxConcurrentDownloads;

    // Starts waiting downloads while there is room.
    static void startWaiting(const std::shared_ptr<Lines>& lines) {
        std::vector<Waiting> starting;
        std::shared_ptr<NSURLSession> session;
        {
            std::lock_guard lock(lines->mutex);
            // With 5 of 6 places taken, a cancelled A and a live B in normal, and C in low, A is
            // dropped without using a place, B starts and C stays.
            while (lines->active < lines->maxConcurrent && (!lines->normal.empty() || !lines->low.empty())) {
                auto& line = lines->normal.empty() ? lines->low : lines->normal;
                Waiting next = std::move(line.front());
                line.pop_front();
                if (next.token->isCancelled()) continue;  // ended already; its task never ran
                ++lines->active;
                next.started->store(true);
                starting.push_back(std::move(next));
            }
            session = lines->session;
        }
        // Tasks are made and resumed after the lock is released, since their handlers take the
        // same mutex through ended().
        for (const auto& next : starting) {
            auto task = next.makeTask(*session);
            next.token->setTask(task);
            task->resume();
            // Cancelled meanwhile: the task ends at once, and makes room.
            if (next.token->isCancelled()) task->cancel();
        }
    }
    static void ended(const std::shared_ptr<Lines>& lines) {
        {
            std::lock_guard lock(lines->mutex);
            // Keeps the unsigned count from wrapping below zero.
            if (lines->active > 0) --lines->active;
        }
        startWaiting(lines);
    }
};

std::shared_ptr<KVImageDownloader> KVImageDownloader::sharedDownloader() {
    static const auto downloader = std::make_shared<KVImageDownloader>();
    return downloader;
}

KVImageDownloader::KVImageDownloader()
    : lines_(std::make_shared<Lines>()), decodeQueue_(dispatch_queue_create("com.kv.webimage.downloader")) {
    // Makes the first session, which startWaiting dereferences, so it must exist before a download
    // is queued.
    setPinnedCertificates(std::nullopt);
}

void KVImageDownloader::setPinnedCertificates(std::optional<std::vector<NSData>> certificates) {
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    // The image cache keeps what is worth keeping; the URL cache would keep
    // the same bytes a second time.
    configuration->setURLCache(nullptr);
    configuration->setPinnedCertificates(std::move(certificates));
    auto session = NSURLSession::sessionWithConfiguration(
        configuration, nullptr, std::make_shared<NSOperationQueue>(decodeQueue_, "com.kv.webimage.downloader"));
    std::shared_ptr<NSURLSession> replaced;
    {
        std::lock_guard lock(lines_->mutex);
        // Waiting downloads take the session current when they start, so they move to the new one,
        // while tasks already running finish on the old one.
        replaced = std::exchange(lines_->session, session);
    }
    if (replaced) replaced->finishTasksAndInvalidate();
}

size_t KVImageDownloader::maxConcurrentDownloads() const {
    std::lock_guard lock(lines_->mutex);
    return lines_->maxConcurrent;
}

size_t KVImageDownloader::waitingDownloadCount() const {
    // An entry cancelled while it waits counts until startWaiting reaches and drops it.
    std::lock_guard lock(lines_->mutex);
    return lines_->normal.size() + lines_->low.size();
}

void KVImageDownloader::setMaxConcurrentDownloads(size_t count) {
    {
        std::lock_guard lock(lines_->mutex);
        // A limit of zero would leave the lines waiting forever. Lowering the limit stops nothing:
        // going from 6 to 2 with 6 running, the next download starts after five have ended.
        lines_->maxConcurrent = std::max<size_t>(1, count);
    }
    Lines::startWaiting(lines_);
}

std::shared_ptr<KVImageDownloadToken> KVImageDownloader::downloadImageWithURL(
    const std::shared_ptr<NSURL>& url, KVWebImageDownloaderOptions options, KVImageLoaderProgressBlock progress,
    KVImageDownloaderCompletedBlock completed) {
    return downloadImageWithURL(url, options, KVImageTargetSize::originalSize(), std::move(progress),
                                std::move(completed));
}

std::shared_ptr<KVImageDownloadToken> KVImageDownloader::downloadImageWithURL(
    const std::shared_ptr<NSURL>& url, KVWebImageDownloaderOptions options, const KVImageTargetSize& size,
    KVImageLoaderProgressBlock progress, KVImageDownloaderCompletedBlock completed) {
    auto token = std::make_shared<KVImageDownloadToken>(url, std::move(completed));
    token->setTargetSize(size);
    std::string scheme = url ? url->scheme() : "";
    // Lowercased so that HTTPS passes too. A null URL has an empty scheme and is refused below.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https") {
        token->finish(nullptr, std::nullopt, KVWebImageMakeError(KVWebImageErrorInvalidURL, "Image url is invalid"));
        return token;
    }
    // The waiting line, then the task, holds the token until the download
    // completes (finish lets go of the task again), so a caller may drop the
    // token it was given. A download ends here once it ran, cancelled or not,
    // and makes room for the next; one cancelled while it waits never takes
    // a place.
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto completion = [token, progress, url, lines = lines_, started](const std::optional<NSData>& data,
                                                                      const std::shared_ptr<NSURLResponse>& response,
                                                                      const NSErrorPtr& error) {
        // Declared first so that its destructor runs on every return below. The place therefore
        // stays taken while the picture is decoded, and the exchange gives it back at most once.
        struct Ended {
            std::shared_ptr<Lines> lines;
            std::shared_ptr<std::atomic<bool>> started;
            ~Ended() {
                if (started->exchange(false)) Lines::ended(lines);
            }
        } ended{lines, started};
        // cancel() reports the end itself, so nothing is decoded or reported here.
        if (token->isCancelled()) return;
        if (error) {
            token->finish(nullptr, std::nullopt, error);
            return;
        }
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        // A response that is not HTTP leaves status 0 and fails the range check.
        const long status = http ? http->statusCode() : 0;
        if (status < 200 || status > 299) {
            token->finish(nullptr, std::nullopt,
                          KVWebImageMakeError(KVWebImageErrorInvalidDownloadStatusCode,
                                              "Download marked as failed because of invalid response status code " +
                                                  std::to_string(status)));
            return;
        }
        const NSData bytes = data.value_or(NSData{});
        // Progress comes once, after the whole body has arrived, with received equal to expected,
        // and on the handler's queue, not the main one.
        if (progress) progress(static_cast<int64_t>(bytes.size()), static_cast<int64_t>(bytes.size()), url);
        auto image = KVImageCodersManager::sharedManager()->decodedImageWithData(bytes, token->targetSize());
        if (!image) {
            // A picture too large for the decode limits says so.
            const auto source = CGImageSourceCreateWithData(bytes);
            const std::string refusal = source ? source->kvDecodeRefusal() : std::string();
            token->finish(nullptr, bytes,
                          KVWebImageMakeError(
                              KVWebImageErrorBadImageData,
                              "Downloaded image decode failed" + (refusal.empty() ? std::string() : ": " + refusal)));
            return;
        }
        token->finish(image, bytes, nullptr);
    };
    auto makeTask = [url, completion](NSURLSession& session) {
        auto request = NSMutableURLRequest::requestWithURL(url);
        request.setTimeoutInterval(15);
        return session.dataTaskWithRequest(request, completion);
    };
    {
        // Recorded before it joins a line, so cancelAllDownloads does not miss a download that has
        // started. The pointers are weak and expired ones are shed here, so the list keeps no
        // token alive.
        std::lock_guard lock(mutex_);
        running_.erase(std::remove_if(running_.begin(), running_.end(), [](const auto& w) { return w.expired(); }),
                       running_.end());
        running_.push_back(token);
    }
    {
        std::lock_guard lock(lines_->mutex);
        auto& line = (options & KVWebImageDownloaderLowPriority) ? lines_->low : lines_->normal;
        line.push_back({token, std::move(makeTask), started});
    }
    Lines::startWaiting(lines_);
    return token;
}

void KVImageDownloader::cancelAllDownloads() {
    std::vector<std::weak_ptr<KVImageDownloadToken>> running;
    {
        std::lock_guard lock(mutex_);
        // A download added after the swap goes into the emptied list and is not cancelled by this
        // call.
        running.swap(running_);
    }
    for (const auto& w : running)
        if (auto token = w.lock()) token->cancel();
}

size_t KVImageDownloader::currentDownloadCount() const {
    std::lock_guard lock(mutex_);
    // Waiting downloads count too, as their tokens are recorded before they start.
    return std::count_if(running_.begin(), running_.end(), [](const auto& w) { return !w.expired(); });
}
