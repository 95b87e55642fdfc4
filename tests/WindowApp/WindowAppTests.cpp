// The whole app as a person meets it: korvane-mall --window started as a
// process of its own against the local server (kv-local-server, as `make app`
// starts it), on this test's X server, and used only through X events: the
// privacy agreement, the SMS-code login, the tabs, a list scrolled with the
// wheel and the web tab. The test waits on events, never on time: the window
// mapped, the window's pixels changed (XDamage), the server's log line for
// the code it handed out.
//
// Where to click is learnt from the same screens made in this process at the
// same device profile (the login screen and the privacy agreement), so the
// points follow the screens' layout; the test then compares the window's
// pixels there with this process's picture of them.
#include "support/LoginTestSupport.h"
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "UIKit/KVDeviceProfile.h"
#include "UIKit/KVViewRenderer.h"
#include "WebKit/KVWebEngine.h"

// Last: Xlib's macros (None, Status, Bool) clash with names of the platform.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

using namespace logintest;

OBJC_REGISTER(QVTabBarController);

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program of the build, started with extra environment; its standard
// output comes back through a pipe, its standard error goes to a file.
struct Child {
    pid_t pid = 0;
    int out = -1;
    std::string pending;  // output read but not yet taken as lines

    Child(const std::vector<std::string>& args, const std::vector<std::string>& extra, const fs::path& errors) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = kvtest::spawnProcess(args, extra, {.stdoutFd = fds[1], .stderrPath = errors.string(), .closeInChild = fds[0]});
        close(fds[1]);
        out = fds[0];
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    // Waits for a line of output starting with `prefix`; its rest.
    std::optional<std::string> lineStartingWith(const std::string& prefix, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{out, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
            char buffer[512];
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending.append(buffer, static_cast<size_t>(n));
        }
    }
    // Waits for the program to end; its exit status (-1 if it did not end).
    int wait(double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            int status = 0;
            // Its output is read meanwhile, so that it never blocks writing.
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buffer[512];
                if (read(out, buffer, sizeof buffer) <= 0) {
                    if (waitpid(pid, &status, 0) == pid) {
                        pid = 0;
                        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    }
                }
            }
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
};

// The app's window on the X server: its pixels, changes to them, and the
// mouse and keyboard over it.
class AppWindow {
public:
    AppWindow() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        int error = 0;
        XDamageQueryExtension(display_, &damageEvent_, &error);
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~AppWindow() {
        if (damage_) XDamageDestroy(display_, damage_);
        if (display_) XCloseDisplay(display_);
    }
    bool connected() const { return display_ != nullptr; }

    // Waits for the app's top-level window to be mapped.
    bool waitForMap(double seconds) {
        return waitForEvent(seconds, [&](const XEvent& e) {
            if (e.type != MapNotify || e.xmap.override_redirect) return false;
            window_ = e.xmap.window;
            damage_ = XDamageCreate(display_, window_, XDamageReportNonEmpty);
            XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
            XSync(display_, False);
            return true;
        });
    }

    // The window's pixels now, as 0xRRGGBB.
    struct Picture {
        XImage* image = nullptr;
        Picture() = default;
        Picture(Picture&& o) noexcept : image(std::exchange(o.image, nullptr)) {}
        ~Picture() {
            if (image) XDestroyImage(image);
        }
        unsigned long at(int x, int y) const { return XGetPixel(image, x, y) & 0xffffff; }
    };
    Picture picture() const {
        Picture p;
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, window_, &a)) return p;
        p.image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
        return p;
    }
    // Waits until `done` holds for the window's pixels, looking again each
    // time the app draws.
    bool waitForPicture(const std::function<bool(const Picture&)>& done, double seconds) {
        if (done(picture())) return true;
        return waitForEvent(seconds, [&](const XEvent& e) {
            if (e.type != damageEvent_ + XDamageNotify) return false;
            XDamageSubtract(display_, damage_, 0, 0);
            return done(picture());
        });
    }

    void click(CGPoint p) {
        XTestFakeMotionEvent(display_, -1, 0, 0, CurrentTime);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), static_cast<int>(p.x),
                              static_cast<int>(p.y), &x, &y, &child);
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }
    void wheelDown(CGPoint p, int notches) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), static_cast<int>(p.x),
                              static_cast<int>(p.y), &x, &y, &child);
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        for (int i = 0; i < notches; ++i) {
            XTestFakeButtonEvent(display_, 5, True, CurrentTime);
            XTestFakeButtonEvent(display_, 5, False, CurrentTime);
        }
        XFlush(display_);
    }
    void type(const std::string& digits) {
        for (char c : digits) {
            const KeyCode code = XKeysymToKeycode(display_, static_cast<KeySym>(static_cast<unsigned char>(c)));
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
        }
        XFlush(display_);
    }
    // What a window manager's close button does.
    void close() {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window_;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window_, False, NoEventMask, &e);
        XFlush(display_);
    }

private:
    bool waitForEvent(double seconds, const std::function<bool(const XEvent&)>& take) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (take(e)) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        }
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Damage damage_ = 0;
    int damageEvent_ = 0;
};

int channelDistance(unsigned long a, unsigned long b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return worst;
}

// A rect of this process's picture of the screen, to find in the window.
struct Patch {
    CGRect rect;
    std::vector<unsigned long> pixels;
    // The view's rect on the screen.
    static CGRect screenRect(const std::shared_ptr<UIView>& view) {
        CGRect r = view->convertRectToView(view->bounds(), nullptr);
        if (auto w = view->window()) r.origin = CGPointMake(r.origin.x + w->frame().origin.x, r.origin.y + w->frame().origin.y);
        return r;
    }
    static Patch of(const std::shared_ptr<UIView>& view, double inset = 2) { return of(screenRect(view), inset); }
    static Patch of(CGRect r, double inset = 2) {
        Patch patch;
        patch.rect = CGRectInset(CGRectIntegral(r), inset, inset);
        const auto context = KVRenderScreenToContext(1.0);
        cairo_surface_t* s = cairo_get_target(context->cairo());
        cairo_surface_flush(s);
        for (int y = static_cast<int>(patch.rect.origin.y); y < static_cast<int>(CGRectGetMaxY(patch.rect)); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                                y * cairo_image_surface_get_stride(s));
            for (int x = static_cast<int>(patch.rect.origin.x); x < static_cast<int>(CGRectGetMaxX(patch.rect)); ++x)
                patch.pixels.push_back(row[x] & 0xffffff);
        }
        return patch;
    }
    CGPoint centre() const { return CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)); }
    // Whether the window shows it: all but a few edge pixels of text alike.
    bool shownIn(const AppWindow::Picture& picture) const {
        if (!picture.image) return false;
        size_t differing = 0, i = 0;
        for (int y = static_cast<int>(rect.origin.y); y < static_cast<int>(CGRectGetMaxY(rect)); ++y)
            for (int x = static_cast<int>(rect.origin.x); x < static_cast<int>(CGRectGetMaxX(rect)); ++x, ++i)
                if (channelDistance(picture.at(x, y), pixels[i]) > 8) ++differing;
        return differing <= pixels.size() / 50;
    }
};

// Writes the window's pixels to a PNG under the test pictures' folder.
void savePicture(const AppWindow::Picture& picture, const std::string& name) {
    if (!picture.image) return;
    const int w = picture.image->width, h = picture.image->height;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(data + y * stride)[x] = static_cast<uint32_t>(picture.at(x, y));
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, (kvtest::pictureDir("WindowApp") / (name + ".png")).c_str());
    cairo_surface_destroy(s);
}

// The pixels of a region of the window, to tell when they change.
std::vector<unsigned long> region(const AppWindow::Picture& picture, CGRect r) {
    std::vector<unsigned long> out;
    if (!picture.image) return out;
    for (int y = static_cast<int>(r.origin.y); y < static_cast<int>(CGRectGetMaxY(r)); ++y)
        for (int x = static_cast<int>(r.origin.x); x < static_cast<int>(CGRectGetMaxX(r)); ++x)
            out.push_back(picture.at(x, y));
    return out;
}

class WindowAppTest : public LoginTest {
protected:
    void SetUp() override {
        privacyAgreed_ = false;
        LoginTest::SetUp();
        // This process's X server (private when it has no display), which
        // the app is started on.
        kv::webkit::ensureStarted();
        folder_ = temporary_.path();
        fs::create_directories(folder_ / "container");
    }
    void TearDown() override { LoginTest::TearDown(); }

    std::unique_ptr<Child> startServer() {
        auto server = std::make_unique<Child>(
            std::vector<std::string>{KV_SERVER_PROGRAM, "--port", "0", "--urls", (folder_ / "urls.json").string()},
            std::vector<std::string>{}, folder_ / "server.log");
        return server;
    }
    std::unique_ptr<Child> startApp() {
        return std::make_unique<Child>(
            std::vector<std::string>{KV_APP_PROGRAM, "--window"},
            std::vector<std::string>{"KV_CONTAINER=" + (folder_ / "container").string(),
                                     "KV_KEYCHAIN=" + (folder_ / "keychain.json").string(),
                                     "KV_SERVER_URLS=" + (folder_ / "urls.json").string(), "TZ=Asia/Shanghai",
                                     "LSAN_OPTIONS=suppressions=" KV_LSAN_SUPPRESSIONS},
            folder_ / "app.log");
    }
    // Runs this process's screens until `done`, letting their animations end.
    bool waitFor(const std::function<bool()>& done) {
        return KVTestDriver::runUntil([&] {
            if (done()) return true;
            driver.settle(1);
            return done();
        });
    }
    std::string appLog() const {
        std::ifstream in(folder_ / "app.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    kvtest::TempDir temporary_{"kv-window-app"};
    fs::path folder_;
};

TEST_F(WindowAppTest, APersonAgreesLogsInSwitchesTabsScrollsAndOpensTheWebTab) {
    // Where things are: this process's privacy agreement and login screen.
    auto privacy = JQPrivacyCheck::instance()->privacyWindow();
    ASSERT_TRUE(waitFor([&] { return privacy && !privacy->isHidden() && driver.findByText("同意"); }));
    const Patch agree = Patch::of(driver.findByText("同意"));
    ASSERT_TRUE(driver.tapText("同意"));
    ASSERT_TRUE(waitFor([&] { return privacy->isHidden(); }));
    const Patch phone = Patch::of(screen->phoneField());
    // The code field's text only: the countdown button sits over its right end.
    CGRect codeText = Patch::screenRect(screen->codeField());
    codeText.size.width = CGRectGetMinX(Patch::screenRect(screen->countDownButton())) - 4 - codeText.origin.x;
    const Patch code = Patch::of(codeText);
    const Patch send = Patch::of(screen->countDownButton());
    const Patch tick = Patch::of(screen->policyView()->checkButton(), 0);
    const Patch login = Patch::of(screen->loginButton());

    auto server = startServer();
    ASSERT_TRUE(server->lineStartingWith("kv-local-server: ready", 30)) << "the local server did not start";
    AppWindow window;
    ASSERT_TRUE(window.connected());
    auto app = startApp();
    ASSERT_TRUE(window.waitForMap(60)) << "the app's window was never mapped\n" << appLog();

    // The start-up screen gives way to the privacy agreement by itself.
    ASSERT_TRUE(window.waitForPicture([&](const auto& p) { return agree.shownIn(p); }, 30))
        << "no privacy agreement in the window\n" << appLog();
    window.click(agree.centre());
    ASSERT_TRUE(window.waitForPicture([&](const auto& p) { return phone.shownIn(p) && login.shownIn(p); }, 20))
        << "the login screen did not follow the agreement";

    window.click(phone.centre());
    window.type(kMobile);
    ASSERT_TRUE(window.waitForPicture([&](const auto& p) { return !phone.shownIn(p); }, 10)) << "the number did not show";
    window.click(send.centre());
    const auto sent = server->lineStartingWith(std::string("SMS code for ") + kMobile + ": ", 20);
    ASSERT_TRUE(sent) << "the server was not asked for a code";
    // The server logs the code before it answers: until the app has the
    // answer (its countdown runs) a loading cover takes the taps, and a code
    // typed then goes nowhere. The "code sent" toast leaves the code field
    // uncovered before it is clicked.
    ASSERT_TRUE(window.waitForPicture([&](const auto& p) { return !send.shownIn(p) && code.shownIn(p); }, 20))
        << "the countdown did not start";
    window.click(code.centre());
    window.type(*sent);
    ASSERT_TRUE(window.waitForPicture([&](const auto& p) { return !code.shownIn(p); }, 10)) << "the code did not show";
    window.click(tick.centre());
    ASSERT_TRUE(window.waitForPicture([&](const auto& p) { return !tick.shownIn(p); }, 10)) << "the box was not ticked";
    // The "code sent" toast, centred on the screen, takes a tap on it (it
    // fades out): as a person would, wait until it no longer covers the button.
    ASSERT_TRUE(window.waitForPicture([&](const auto& p) { return login.shownIn(p); }, 10))
        << "the login button stayed covered";
    window.click(login.centre());

    // The tab bar: five items 49 points tall above the home indicator (the
    // home screen draws its bar lower, down to the screen's foot): a click
    // 42 points above the foot lands on an item either way.
    const auto profile = KVDeviceProfile::current();
    const double tabY = profile.screenHeight - 42;
    const int barTop = static_cast<int>(profile.screenHeight - profile.safeAreaBottom - 49);
    const auto tab = [&](int i) { return CGPointMake(profile.screenWidth * (i + 0.5) / 5, tabY); };
    const CGRect content = CGRectMake(0, profile.safeAreaTop + 60, profile.screenWidth, 400);
    ASSERT_TRUE(window.waitForPicture([&](const auto& p) { return !login.shownIn(p) && !phone.shownIn(p); }, 30))
        << "the login did not lead on\n" << appLog();

    // The selected tab's icon and title are drawn in the brand's red, the
    // others in grey (but the fourth's icon, red in both states).
    const auto selectedTab = [&](const AppWindow::Picture& p) {
        int best = -1;
        size_t most = 0;
        for (int i : {0, 1, 2, 4}) {
            size_t red = 0;
            const CGPoint c = tab(i);
            for (int y = barTop; y < static_cast<int>(profile.screenHeight); ++y)
                for (int x = static_cast<int>(c.x) - 20; x < static_cast<int>(c.x) + 20; ++x) {
                    const unsigned long v = p.at(x, y);
                    if (((v >> 16) & 0xff) > 150 && ((v >> 8) & 0xff) < 110 && (v & 0xff) < 110) ++red;
                }
            if (red > most) most = red, best = i;
        }
        return best;
    };
    if (!window.waitForPicture([&](const auto& p) { return selectedTab(p) == 0; }, 30)) {
        savePicture(window.picture(), "no-home-tab");
        FAIL() << "the tab bar did not show with the home tab chosen (its picture: no-home-tab.png)\n" << appLog();
    }
    savePicture(window.picture(), "home");
    for (int i : {4, 0}) {
        window.click(tab(i));
        EXPECT_TRUE(window.waitForPicture([&](const auto& p) { return selectedTab(p) == i; }, 20)) << "tab " << i;
        savePicture(window.picture(), "tab-" + std::to_string(i));
    }

    // The wheel over the home list moves its content up: rows of the new
    // picture are rows of the old one further down.
    const auto before = region(window.picture(), content);
    const int width = static_cast<int>(content.size.width), rows = static_cast<int>(content.size.height);
    const auto movedUp = [&](const std::vector<unsigned long>& now) {
        for (int dy = 8; dy < rows / 2; ++dy) {
            int same = 0;
            for (int y = 0; y + dy < rows; ++y)
                same += std::equal(now.begin() + y * width, now.begin() + (y + 1) * width, before.begin() + (y + dy) * width);
            if (same > (rows - dy) * 6 / 10) return true;
        }
        return false;
    };
    window.wheelDown(CGPointMake(profile.screenWidth / 2, 400), 3);
    EXPECT_TRUE(window.waitForPicture([&](const auto& p) { return movedUp(region(p, content)); }, 20))
        << "the home list did not scroll";

    // The web tab: its page takes the content's place.
    const auto home = region(window.picture(), content);
    window.click(tab(2));
    const auto drawn = [&](const std::vector<unsigned long>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](unsigned long v) { return v != 0xffffff; }) >
               static_cast<long>(pixels.size() / 100);
    };
    EXPECT_TRUE(window.waitForPicture(
        [&](const auto& p) {
            const auto now = region(p, content);
            return selectedTab(p) == 2 && now != home && drawn(now);
        },
        30))
        << "the web tab's page did not show";
    savePicture(window.picture(), "web-tab");

    // Closing the window ends the app cleanly (its sanitizers report nothing).
    window.close();
    EXPECT_EQ(app->wait(30), 0) << appLog();
    EXPECT_EQ(appLog().find("runtime error"), std::string::npos) << appLog();
}

}  // namespace

namespace {

// Closing the window on the first screens a person sees ends the app with
// status 0 and no sanitizer report: the screens go while the loggers their
// destructors write to are still there.
TEST_F(WindowAppTest, ClosingTheWindowOnThePrivacyAgreementEndsTheAppCleanly) {
    auto privacy = JQPrivacyCheck::instance()->privacyWindow();
    ASSERT_TRUE(waitFor([&] { return privacy && !privacy->isHidden() && driver.findByText("同意"); }));
    const Patch agree = Patch::of(driver.findByText("同意"));

    auto server = startServer();
    ASSERT_TRUE(server->lineStartingWith("kv-local-server: ready", 30)) << "the local server did not start";
    AppWindow window;
    ASSERT_TRUE(window.connected());
    auto app = startApp();
    ASSERT_TRUE(window.waitForMap(60)) << appLog();
    ASSERT_TRUE(window.waitForPicture([&](const auto& p) { return agree.shownIn(p); }, 30)) << appLog();
    window.close();
    EXPECT_EQ(app->wait(30), 0) << appLog();
    EXPECT_EQ(appLog().find("runtime error"), std::string::npos) << appLog();
    EXPECT_EQ(appLog().find("ERROR: AddressSanitizer"), std::string::npos) << appLog();
}

}  // namespace
