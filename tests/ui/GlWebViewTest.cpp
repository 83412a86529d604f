/*
 * Runs WebView against a pretend backend, then against the built-in part that has no web engine.
 * For the first, the fixture installs a factory whose backends share one log: a load on the
 * WebView reaches its backend, passes the should-start decision and ends as a log entry or as
 * nothing. The tests compare that log and clear it between steps. The last test empties the
 * factory before it creates its views and watches the failure callback instead, which arrives with
 * the next main loop turn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "ui/WebView.h"
#include "ui/WebViewImpl.h"

using namespace kite;
using kite::experimental::ui::WebView;
using kite::experimental::ui::WebViewImpl;

namespace {

// A backend with a pretend browser: a navigation asks the shared decision and, allowed, loads and
// finishes at once; history is the pages loaded. Frames and loads are written down.
class NavigatingWebViewImpl : public WebViewImpl
{
public:
    NavigatingWebViewImpl(WebView* webView, std::vector<std::string>* log) : WebViewImpl(webView), _log(log) {}

    // What a page does when the user follows a link or a script sets its location.
    void navigate(const std::string& url)
    {
        // The base class decides first. A refusal leaves no log entry, no history entry and no
        // finish, so the log alone tells a loaded URL from one that was refused or went to the
        // script callback.
        if (!shouldStartLoading(url))
            return;
        _log->push_back("load " + url);
        _history.push_back(url);
        didFinishLoading(url);
    }

    void loadHTMLString(const std::string& string, const std::string& baseURL) override
    {
        (void)string;
        // The HTML itself is dropped; what gets logged is the resolved base URL, after the same
        // decision a followed link goes through.
        navigate(fixedBaseURL(baseURL, resourceFolder()));
    }
    void loadURL(const std::string& url) override { navigate(url); }
    void stopLoading() override {}
    void reload() override {}
    // The page on show is itself in the history, so going back needs two loads: after one the size
    // is 1 and the answer is false.
    bool canGoBack() override { return _history.size() > 1; }
    bool canGoForward() override { return false; }
    void goBack() override {}
    void goForward() override {}
    void evaluateJS(const std::string& js) override { _log->push_back("js " + js); }
    void setScalesPageToFit(bool) override {}
    void setVisible(bool visible) override { _log->push_back(visible ? "visible" : "hidden"); }

protected:
    void loadFileURL(const std::string& fileURL) override { navigate(fileURL); }
    void setFrame(float x, float y, float width, float height) override
    {
        _log->push_back("frame " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
                        " " + std::to_string(static_cast<int>(width)) + " " + std::to_string(static_cast<int>(height)));
    }

private:
    std::vector<std::string>* _log;
    std::vector<std::string> _history;
};

class GlWebViewTest : public test::UiSceneFixture
{
protected:
    GlWebViewTest() : UiSceneFixture("web-view", 240, 160) {}

    void SetUp() override
    {
        UiSceneFixture::SetUp();
        // The factory is installed after the base is set up and removed before the base is torn
        // down. Its lambda captures this fixture, so a factory left behind would hold a dangling
        // pointer once the test is over.
        experimental::ui::setWebViewImplFactory(
            [this](WebView* webView) { return std::make_unique<NavigatingWebViewImpl>(webView, &log); });
    }
    void TearDown() override
    {
        experimental::ui::setWebViewImplFactory({});
        UiSceneFixture::TearDown();
    }
    static NavigatingWebViewImpl* browser(WebView* webView)
    {
        // Valid only while the fixture's factory made the backend. A view created after the
        // factory is emptied has another type behind impl(), and a static_cast would not notice.
        return static_cast<NavigatingWebViewImpl*>(webView->impl());
    }

    std::vector<std::string> log;
};

TEST_F(GlWebViewTest, NavigationsGoToTheScriptSchemeOrTheShouldStartCallback)
{
    WebView* web = WebView::create();
    std::vector<std::string> js;
    std::vector<std::string> asked;
    std::vector<std::string> finished;
    web->setOnJSCallback([&](WebView* sender, const std::string& url) {
        EXPECT_EQ(sender, web);
        js.push_back(url);
    });
    web->setOnDidFinishLoading([&](WebView*, const std::string& url) { finished.push_back(url); });

    // No should-start callback: everything loads, the script scheme's URLs too while none is set.
    browser(web)->navigate("game://action?x=1");
    EXPECT_EQ(log, std::vector<std::string>{"load game://action?x=1"});
    EXPECT_TRUE(js.empty());

    const struct
    {
        const char* scheme; // "" for none set
        const char* url;
        bool allow;      // the should-start callback's answer
        bool calledBack; // reaches the JS callback
        bool asked;      // reaches the should-start callback
        bool loads;
    } cases[] = {
        {"game", "game://action?x=1", true, true, false, false},
        {"game", "Game://action", true, false, true, true}, // the scheme is compared exactly
        {"game", "games://action", true, false, true, true},
        {"game", "http://a.b/c", false, false, true, false},
        {"", "game://action?x=1", true, false, true, true},
    };
    web->setOnShouldStartLoading([&](WebView*, const std::string& url) {
        asked.push_back(url);
        return url.find("http://") != 0;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.url);
        log.clear();
        js.clear();
        asked.clear();
        web->setJavascriptInterfaceScheme(c.scheme);
        browser(web)->navigate(c.url);
        EXPECT_EQ(js, c.calledBack ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(asked, c.asked ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(log, c.loads ? std::vector<std::string>{std::string("load ") + c.url} : std::vector<std::string>{});
    }
}

TEST_F(GlWebViewTest, HtmlBaseUrlIsAFolderOfTheBundleUnlessItNamesASite)
{
    const std::string bundle = WebViewImpl::resourceFolder();
    ASSERT_FALSE(bundle.empty());
    ASSERT_NE(bundle.back(), '/');
    const struct
    {
        const char* base;
        std::string url;
    } cases[] = {
        {"", bundle + "/"},
        {"my dir", bundle + "/my%20dir/"},
        {"pages/", bundle + "/pages/"},
        {"/srv/www", "/srv/www/"},
        {"http://a.b/x y", "http://a.b/x%20y"},
        {"https://a.b/", "https://a.b/"},
        {"a.b/x", bundle + "/a.b/x/"}, // no scheme: a folder
        {"1http://a", bundle + "/1http://a/"},
    };
    WebView* web = WebView::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(WebViewImpl::fixedBaseURL(c.base, bundle), c.url);
        log.clear();
        web->loadHTMLString("<p>hi</p>", c.base);
        EXPECT_EQ(log, std::vector<std::string>{"load " + c.url});
    }
}

TEST_F(GlWebViewTest, FramesAreSentWhenTheWidgetMovesAndOnlyThen)
{
    WebView* web = WebView::create();
    web->setAnchorPoint(Vec2::ZERO);
    web->setContentSize(Size(100, 50));
    web->setPosition(Vec2(10, 20));
    EXPECT_FALSE(web->canGoBack()) << "nothing loaded yet";
    scene->addChild(web);
    director->mainLoop();
    // Widget positions count up from the bottom, frames down from the top of the 160 high view, so
    // the top edge is 160 - 20 - 50 = 90.
    EXPECT_EQ(log, std::vector<std::string>{"frame 10 90 100 50"});
    log.clear();
    director->mainLoop();
    web->setPosition(Vec2(10, 20)); // marks the transform, leaves the frame
    director->mainLoop();
    EXPECT_TRUE(log.empty());
    web->setPosition(Vec2(30, 20));
    director->mainLoop();
    EXPECT_EQ(log, std::vector<std::string>{"frame 30 90 100 50"});
    web->loadURL("http://a.b/1");
    web->loadURL("http://a.b/2");
    EXPECT_TRUE(web->canGoBack());
}

TEST_F(GlWebViewTest, CloneCopiesTheCallbacksAndHasItsOwnPart)
{
    // Done for both orders of release, since a survivor that leaned on the other's backend might
    // fail in just one of them.
    for (bool modelFirst : {true, false}) {
        WebView* model = WebView::create();
        int failed = 0;
        model->setOnDidFailLoading([&](WebView*, const std::string&) { ++failed; });
        model->setOnJSCallback([&](WebView*, const std::string&) { ++failed; });
        // The main loop turn below drains the autorelease pool. With these retains one reference
        // to each view is left after it, so the release that follows destroys that view before the
        // survivor reports its failure.
        model->retain();
        auto* clone = static_cast<WebView*>(model->clone());
        clone->retain();
        ASSERT_NE(clone->impl(), model->impl());
        EXPECT_TRUE(clone->getOnDidFailLoading() != nullptr);
        EXPECT_TRUE(clone->getOnJSCallback() != nullptr);
        EXPECT_FALSE(clone->getOnShouldStartLoading());
        director->mainLoop();
        (modelFirst ? model : clone)->release();
        browser(modelFirst ? clone : model)->didFailLoading("x");
        EXPECT_EQ(failed, 1);
        (modelFirst ? clone : model)->release();
    }
}

// With no web engine every load fails at the next frame, once, with its URL.
TEST_F(GlWebViewTest, LinuxPartFailsEveryLoadAtTheNextFrameWithItsUrl)
{
    experimental::ui::setWebViewImplFactory({});
    // Starts before the views exist, so that a notice written during their creation is counted
    // too.
    test::LogCapture capture;
    WebView* web = WebView::create();
    WebView* other = WebView::create();
    scene->addChild(web);
    scene->addChild(other);
    std::vector<std::string> failed;
    std::vector<std::string> finished;
    web->setOnDidFailLoading([&](WebView* sender, const std::string& url) {
        EXPECT_EQ(sender, web);
        failed.push_back(url);
    });
    web->setOnDidFinishLoading([&](WebView*, const std::string& url) { finished.push_back(url); });
    EXPECT_FALSE(web->canGoBack());

    web->loadURL("http://a.b/page");
    EXPECT_TRUE(failed.empty()) << "not before the next frame";
    director->mainLoop();
    EXPECT_EQ(failed, std::vector<std::string>{"http://a.b/page"});
    director->mainLoop();
    EXPECT_EQ(failed.size(), 1u) << "once";

    failed.clear();
    // Two loads in one frame give two failures, in the order of the calls. Going back, reloading
    // and running a script add nothing to the list.
    web->loadFile("ui/solid-100x50.png");
    web->loadHTMLString("<p>hi</p>", "my dir");
    web->goBack();
    web->reload();
    web->evaluateJS("1");
    director->mainLoop();
    EXPECT_EQ(failed, (std::vector<std::string>{
                          "file://" + FileUtils::getInstance()->fullPathForFilename("ui/solid-100x50.png"),
                          WebViewImpl::resourceFolder() + "/my%20dir/"}));
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());

    // A should-start callback that refuses: nothing starts, nothing fails.
    failed.clear();
    web->setOnShouldStartLoading([](WebView*, const std::string&) { return false; });
    web->loadURL("http://a.b/again");
    director->mainLoop();
    EXPECT_TRUE(failed.empty());

    int notices = 0;
    for (const std::string& line : capture.lines())
        notices += line.find("no web engine") != std::string::npos;
    EXPECT_EQ(notices, 1) << "once per process, two web views made here";
}

} // namespace
