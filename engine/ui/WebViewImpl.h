#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "math/Mat4.h"

namespace kite {
class Renderer;
}

namespace kite::experimental::ui {

class WebView;

// The platform part of a WebView: a backend derives from it and loads, navigates and places its
// native view; what every platform shares is here: the navigation decision, the callbacks into the
// widget, the base URL of HTML text, and a frame sent to the backend only when it changes.
class WebViewImpl
{
public:
    explicit WebViewImpl(WebView* webView) : _webView(webView) {}
    virtual ~WebViewImpl() = default;
    WebViewImpl(const WebViewImpl&) = delete;
    WebViewImpl& operator=(const WebViewImpl&) = delete;

    void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }
    const std::string& javascriptInterfaceScheme() const { return _jsScheme; }

    virtual void loadHTMLString(const std::string& string, const std::string& baseURL) = 0;
    virtual void loadURL(const std::string& url) = 0;
    // The name is made absolute through the search paths before the backend's loadFileURL.
    void loadFile(const std::string& fileName);
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() = 0;
    virtual bool canGoForward() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void evaluateJS(const std::string& js) = 0;
    virtual void setScalesPageToFit(bool scalesPageToFit) = 0;
    virtual void setVisible(bool visible) = 0;
    // Once a frame on the main thread: the backend reports what happened since.
    virtual void update() {}

    // Places the native view from the widget's transform when the transform changed.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);

    // Whether a navigation to url may load: a URL of the script interface's scheme goes to the
    // JS callback and never loads; otherwise the should-start callback decides, true without one.
    bool shouldStartLoading(const std::string& url);
    void didFinishLoading(const std::string& url);
    void didFailLoading(const std::string& url);
    void onJsCallback(const std::string& url);

    // The base URL of HTML text. A base with a scheme ("letters://") is a web address and is used
    // as given, blanks written "%20"; any other is a folder: an absolute one as given, else inside
    // resourceFolder, blanks written "%20", ending in "/".
    static std::string fixedBaseURL(const std::string& base, const std::string& resourceFolder);
    // The game bundle folder, without its final "/".
    static std::string resourceFolder();

protected:
    virtual void loadFileURL(const std::string& fileURL) = 0;
    // The widget's place in the platform's top-left-origin view coordinates.
    virtual void setFrame(float x, float y, float width, float height) = 0;
    virtual float contentScaleFactor() const { return 1.0f; }

    WebView* _webView;
    std::string _jsScheme;

private:
    bool _hasFrame = false;
    float _frame[4] = {};
};

// Makes the platform part of a new web view; none set: the Linux part, which loads nothing.
using WebViewImplFactory = std::function<std::unique_ptr<WebViewImpl>(WebView*)>;
void setWebViewImplFactory(WebViewImplFactory factory);

// Linux has no web engine: every load fails at the next frame with its URL, once per load, and
// the first web view of the process logs that no web engine exists. History, scripts, stopping,
// reloading and page scaling do nothing.
class WebViewImplLinux : public WebViewImpl
{
public:
    explicit WebViewImplLinux(WebView* webView);

    void loadHTMLString(const std::string& string, const std::string& baseURL) override;
    void loadURL(const std::string& url) override;
    void stopLoading() override {}
    void reload() override {}
    bool canGoBack() override { return false; }
    bool canGoForward() override { return false; }
    void goBack() override {}
    void goForward() override {}
    void evaluateJS(const std::string& js) override { (void)js; }
    void setScalesPageToFit(bool scalesPageToFit) override { (void)scalesPageToFit; }
    void setVisible(bool visible) override { (void)visible; }
    void update() override;

protected:
    void loadFileURL(const std::string& fileURL) override;
    void setFrame(float x, float y, float width, float height) override;

private:
    void request(const std::string& url);

    std::vector<std::string> _requests; // loads asked for, reported at the next frame
};

} // namespace kite::experimental::ui
