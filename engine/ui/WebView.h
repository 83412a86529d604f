/*
 * Declares the widget that stands between the game and a platform web view. Loading and navigation
 * calls go down to the owned WebViewImpl, which comes back through the four stored callbacks,
 * reading them directly as a friend. Each setter replaces the previous callback, and an empty one
 * is skipped when its event occurs.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/Widget.h"

namespace kite::experimental::ui {

class WebViewImpl;

// Web content in the widget's rectangle, shown by the platform's web view (WebViewImpl). Loads
// URLs, files and HTML text and reports to the game through four callbacks.
class WebView : public kite::ui::Widget
{
public:
    using WebViewCallback = std::function<void(WebView* sender, const std::string& url)>;

    static WebView* create();

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadHTMLString(const std::string& string, const std::string& baseURL);
    void loadURL(const std::string& url);
    void loadFile(const std::string& fileName);
    void stopLoading();
    void reload();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);

    void setOnShouldStartLoading(const std::function<bool(WebView* sender, const std::string& url)>& callback)
    {
        _onShouldStartLoading = callback;
    }
    void setOnDidFinishLoading(const WebViewCallback& callback) { _onDidFinishLoading = callback; }
    void setOnDidFailLoading(const WebViewCallback& callback) { _onDidFailLoading = callback; }
    // The callback receives the whole URL, including the script interface's scheme.
    void setOnJSCallback(const WebViewCallback& callback) { _onJSCallback = callback; }
    std::function<bool(WebView* sender, const std::string& url)> getOnShouldStartLoading() const
    {
        return _onShouldStartLoading;
    }
    WebViewCallback getOnDidFinishLoading() const { return _onDidFinishLoading; }
    WebViewCallback getOnDidFailLoading() const { return _onDidFailLoading; }
    WebViewCallback getOnJSCallback() const { return _onJSCallback; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setVisible(bool visible) override;

    // The platform part, for tests.
    WebViewImpl* impl() const { return _impl.get(); }

protected:
    WebView();
    // Defined in the source file because unique_ptr needs the complete WebViewImpl to delete it,
    // and here the type is only forward declared.
    ~WebView() override;
    bool init() override;
    kite::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(kite::ui::Widget* model) override;

private:
    // Friendship is not inherited: a backend derived from WebViewImpl reaches the callbacks
    // through the base's reporting methods.
    friend class WebViewImpl;

    std::function<bool(WebView* sender, const std::string& url)> _onShouldStartLoading;
    WebViewCallback _onDidFinishLoading;
    WebViewCallback _onDidFailLoading;
    WebViewCallback _onJSCallback;
    std::unique_ptr<WebViewImpl> _impl;
};

} // namespace kite::experimental::ui
