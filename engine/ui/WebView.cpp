/*
 * Gives the game one widget interface over a replaceable platform part. Commands are forwarded
 * unchanged to _impl, while results travel the other way: a per-frame update lets the platform
 * part report, and it calls the callbacks stored in the widget. init() must have succeeded before
 * any command is used, since the forwarding methods do not test _impl.
 */
#include "ui/WebView.h"

#include <new>

#include "base/Scheduler.h"
#include "ui/WebViewImpl.h"

namespace kite::experimental::ui {

namespace {

WebViewImplFactory& implFactory()
{
    static WebViewImplFactory factory;
    return factory;
}

} // namespace

void setWebViewImplFactory(WebViewImplFactory factory)
{
    implFactory() = std::move(factory);
}

WebView::WebView() = default;

WebView::~WebView()
{
    // The scheduled lambda uses this and is keyed on the _impl pointer. Members are destroyed
    // after this body, so the key is still valid here.
    if (_impl && _scheduler)
        _scheduler->unscheduleUpdate(_impl.get());
}

WebView* WebView::create()
{
    return ktCreate(new (std::nothrow) WebView(), [](WebView* made) { return made->init(); });
}

bool WebView::init()
{
    if (!Widget::init())
        return false;
    if (implFactory())
        _impl = implFactory()(this);
    else
        _impl = std::make_unique<WebViewImplLinux>(this);
    // A factory may return null; failing here is what lets the other methods use _impl without a
    // check.
    if (!_impl)
        return false;
    // Keyed on the platform part: the node's pause must not hold its reports back.
    if (_scheduler) {
        _scheduler->schedulePerFrame(
            [this](float) {
                retain(); // a callback may release the widget
                _impl->update();
                release();
            },
            _impl.get(), 0, false);
    }
    return true;
}

void WebView::setJavascriptInterfaceScheme(const std::string& scheme)
{
    _impl->setJavascriptInterfaceScheme(scheme);
}

void WebView::loadHTMLString(const std::string& string, const std::string& baseURL)
{
    _impl->loadHTMLString(string, baseURL);
}

void WebView::loadURL(const std::string& url)
{
    _impl->loadURL(url);
}

void WebView::loadFile(const std::string& fileName)
{
    _impl->loadFile(fileName);
}

void WebView::stopLoading()
{
    _impl->stopLoading();
}

void WebView::reload()
{
    _impl->reload();
}

bool WebView::canGoBack()
{
    return _impl->canGoBack();
}

bool WebView::canGoForward()
{
    return _impl->canGoForward();
}

void WebView::goBack()
{
    _impl->goBack();
}

void WebView::goForward()
{
    _impl->goForward();
}

void WebView::evaluateJS(const std::string& js)
{
    _impl->evaluateJS(js);
}

void WebView::setScalesPageToFit(bool scalesPageToFit)
{
    _impl->setScalesPageToFit(scalesPageToFit);
}

void WebView::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    // Runs after the widget's own draw and passes the same flags, from which the platform part
    // decides whether its frame needs updating.
    _impl->draw(renderer, transform, flags);
}

void WebView::setVisible(bool visible)
{
    Widget::setVisible(visible);
    _impl->setVisible(visible);
}

kite::ui::Widget* WebView::createCloneInstance()
{
    return WebView::create();
}

// The clone keeps its own platform part and loads nothing: a page's state cannot be copied.
void WebView::copySpecialProperties(kite::ui::Widget* widget)
{
    auto* model = dynamic_cast<WebView*>(widget);
    if (!model)
        return;
    // Only the callbacks are carried over; when they fire for the clone, the sender they receive
    // is the clone itself.
    _onShouldStartLoading = model->_onShouldStartLoading;
    _onDidFinishLoading = model->_onDidFinishLoading;
    _onDidFailLoading = model->_onDidFailLoading;
    _onJSCallback = model->_onJSCallback;
}

} // namespace kite::experimental::ui
