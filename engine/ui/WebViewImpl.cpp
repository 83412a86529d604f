/*
 * Holds the logic shared by web backends and the Linux backend that has no engine. A navigation
 * passes through shouldStartLoading, which diverts script URLs to the JS callback and otherwise
 * asks the widget's callback. Widget transforms become window frames that are forwarded only when
 * they differ from the last one. The Linux part queues the URLs asked for and answers them from
 * update(), so a load call does not run callbacks before it returns.
 */
#include "ui/WebViewImpl.h"

#include <cctype>

#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "ui/Helper.h"
#include "ui/WebView.h"

namespace kite::experimental::ui {

namespace {

// Only blanks are replaced; other characters, including an existing "%", pass through unchanged.
std::string blanksEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

// "letters://" at the start.
bool hasScheme(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        ++i;
    return i > 0 && text.compare(i, 3, "://") == 0;
}

} // namespace

void WebViewImpl::loadFile(const std::string& fileName)
{
    loadFileURL("file://" + FileUtils::getInstance()->fullPathForFilename(fileName));
}

void WebViewImpl::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    (void)renderer;
    (void)transform;
    if (!(flags & Node::TRANSFORM_CHANGED_FLAG))
        return;
    Rect box;
    if (!kite::ui::Helper::convertBoxToWindowFrame(_webView, contentScaleFactor(), &box))
        return;
    const float frame[4] = {box.origin.x, box.origin.y, box.size.width, box.size.height};
    // _hasFrame lets the first frame through even if it equals the zeros _frame starts with.
    if (_hasFrame && frame[0] == _frame[0] && frame[1] == _frame[1] && frame[2] == _frame[2] && frame[3] == _frame[3])
        return;
    _hasFrame = true;
    for (int i = 0; i < 4; ++i)
        _frame[i] = frame[i];
    setFrame(frame[0], frame[1], frame[2], frame[3]);
}

bool WebViewImpl::shouldStartLoading(const std::string& url)
{
    // The part before the first colon must equal the scheme in full: with "game" set, "game:hello"
    // matches and "gamer:hello" does not. An empty scheme turns the diversion off.
    const size_t colon = url.find(':');
    if (!_jsScheme.empty() && colon != std::string::npos && url.compare(0, colon, _jsScheme) == 0 &&
        colon == _jsScheme.size()) {
        onJsCallback(url);
        return false;
    }
    if (_webView->_onShouldStartLoading)
        return _webView->_onShouldStartLoading(_webView, url);
    return true;
}

void WebViewImpl::didFinishLoading(const std::string& url)
{
    if (_webView->_onDidFinishLoading)
        _webView->_onDidFinishLoading(_webView, url);
}

void WebViewImpl::didFailLoading(const std::string& url)
{
    if (_webView->_onDidFailLoading)
        _webView->_onDidFailLoading(_webView, url);
}

void WebViewImpl::onJsCallback(const std::string& url)
{
    if (_webView->_onJSCallback)
        _webView->_onJSCallback(_webView, url);
}

std::string WebViewImpl::fixedBaseURL(const std::string& base, const std::string& resourceFolder)
{
    // Relative links of the HTML must resolve against the site named, not a folder of that name.
    if (hasScheme(base))
        return blanksEscaped(base);
    // With the folder "/opt/game", the base "web/my page" becomes "/opt/game/web/my%20page/",
    // "/data" becomes "/data/", and an empty base gives "/opt/game/".
    std::string url = !base.empty() && base[0] == '/' ? base : resourceFolder + "/" + base;
    url = blanksEscaped(url);
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

std::string WebViewImpl::resourceFolder()
{
    std::string folder;
    if (auto* files = dynamic_cast<FileUtilsLinux*>(FileUtils::getInstance()))
        folder = files->getBundleFolder();
    // fixedBaseURL adds its own "/" after the folder, so one kept here would be doubled. The
    // result is empty when the file utilities are not the Linux ones.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

WebViewImplLinux::WebViewImplLinux(WebView* webView) : WebViewImpl(webView)
{
    static bool said = false;
    if (!said) {
        said = true;
        log("WebView: this Linux build has no web engine; every load fails");
    }
}

void WebViewImplLinux::request(const std::string& url)
{
    _requests.push_back(url);
}

void WebViewImplLinux::loadHTMLString(const std::string& string, const std::string& baseURL)
{
    (void)string;
    // The text itself is dropped; the load is known to the callbacks by its base URL.
    request(fixedBaseURL(baseURL, resourceFolder()));
}

void WebViewImplLinux::loadURL(const std::string& url)
{
    request(url);
}

void WebViewImplLinux::loadFileURL(const std::string& fileURL)
{
    request(fileURL);
}

void WebViewImplLinux::setFrame(float x, float y, float width, float height)
{
    // No native view to place.
    (void)x;
    (void)y;
    (void)width;
    (void)height;
}

// A load is a navigation: the decision comes first; one that may start fails, as nothing can load it.
void WebViewImplLinux::update()
{
    // Swapping first means a load requested by a callback joins the emptied queue and waits for
    // the next update, instead of invalidating the loop over the vector.
    std::vector<std::string> requests;
    requests.swap(_requests);
    for (const std::string& url : requests) {
        // A refused URL, or one diverted to the JS callback, gets no failure report.
        if (shouldStartLoading(url))
            didFailLoading(url);
    }
}

} // namespace kite::experimental::ui
