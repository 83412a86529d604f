/*
 * Runs one blocking HTTP transfer through libcurl and copies its outcome into the response. The
 * callbacks run on the calling thread inside curl_easy_perform and gather headers and body in a
 * local Transfer, so that needs no lock; the cancel flag is the one value meant to be set from
 * another thread. The response is filled only after the transfer has ended: with status, header
 * text and body on success, or with code -1 and an error text on failure.
 */
#include "network/HttpAsynConnection.h"

#include <curl/curl.h>

#include <cstring>
#include <strings.h>
#include <mutex>
#include <vector>

#include "base/Log.h"
#include "network/HttpHeaderText.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

namespace kite::network {

namespace {

// What the callbacks gather during one transfer. tooLarge records why onBody refused data, since
// libcurl itself only sees a write error.
struct Transfer
{
    HttpHeaderText header;
    std::vector<char> body;
    size_t maxBody = 0;
    bool tooLarge = false;
};

// Called by libcurl for one header line at a time, status lines included. Returning any count
// other than the one received would end the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->header.addLine(data, size * count)) {
        // A new response (after a redirect or an interim answer) drops what came before.
        transfer->body.clear();
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    size_t length = size * count;
    // The check comes before the insert, so the body never grows past the cap: with a cap of 100
    // and 90 bytes held, a chunk of 20 is refused whole.
    if (transfer->maxBody && transfer->body.size() + length > transfer->maxBody) {
        transfer->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    transfer->body.insert(transfer->body.end(), data, data + length);
    return length;
}

// A nonzero result makes libcurl abort the transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// A fresh handle per transfer: a reused one carries state of the last response into the next
// (libcurl's header store), which a hostile response can turn into a read of freed memory.
struct TransferHandle
{
    CURL* curl = curl_easy_init();
    TransferHandle() = default;
    // A copy would clean up the same curl handle twice.
    TransferHandle(const TransferHandle&) = delete;
    TransferHandle& operator=(const TransferHandle&) = delete;
    ~TransferHandle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

void globalInit()
{
    // Transfers can start on several threads at once; call_once makes the others wait until the
    // global setup is complete.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

void HttpAsynConnection::processResponse(HttpResponse* response, char* errorBuffer, const Settings& settings)
{
    globalInit();
    HttpRequest* request = response->getHttpRequest();
    const std::string& url = request->getUrl();
    log("Starting to load %s", url.c_str());

    TransferHandle handle;
    CURL* curl = handle.curl;
    Transfer transfer;
    transfer.maxBody = settings.maxResponseBytes;
    // Starts empty, so that an empty buffer after a failure means libcurl left no detailed
    // message.
    char curlError[CURL_ERROR_SIZE] = {0};
    struct curl_slist* headers = nullptr;

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, which does not work in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes, so a server cannot send the transfer on to another
    // protocol such as file.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.timeoutSeconds));
    // The interval is an idle limit, as the platform's request timeout is: a transfer that
    // moves nothing for that long fails.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // There is no limit on the total time: a slow download that keeps moving may run for longer
    // than timeoutSeconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (settings.cancel) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        // The cast only fits the option's argument type; onProgress reads the flag back as const.
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(settings.cancel));
        // The progress callback is off by default and would not be called without this.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    const HttpRequest::Type type = request->getRequestType();
    const bool withBody = type == HttpRequest::Type::POST || type == HttpRequest::Type::PUT;
    switch (type) {
    case HttpRequest::Type::POST:
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        break;
    case HttpRequest::Type::PUT:
        // PUT uses the POST path to send its body from memory, and only the method name is
        // replaced.
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case HttpRequest::Type::DELETE:
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    default:
        break;
    }

    // Name before the first colon, value everything after it; a line without a colon is both.
    std::vector<std::string> lines;
    for (const std::string& entry : request->getHeaders()) {
        size_t colon = entry.find(':');
        std::string name = colon == std::string::npos ? entry : entry.substr(0, colon);
        // Blanks after the colon are kept, so "A: b" is sent unchanged, while a bare "A" becomes
        // "A:A".
        std::string value = colon == std::string::npos ? entry : entry.substr(colon + 1);
        // A caller's Content-Type is dropped for PUT because the form type is added after the
        // loop; keeping both would send the field twice.
        if (type == HttpRequest::Type::PUT && strcasecmp(name.c_str(), "Content-Type") == 0)
            continue;
        // "Name;" is how an empty value is sent; "Name:" would drop the field.
        lines.push_back(value.empty() ? name + ";" : name + ":" + value);
    }
    if (type == HttpRequest::Type::PUT)
        lines.emplace_back("Content-Type: application/x-www-form-urlencoded");
    // The body goes at once, never after an interim answer.
    lines.emplace_back("Expect:");
    for (const std::string& line : lines)
        headers = curl_slist_append(headers, line.c_str());
    // libcurl does not copy this list, so it is freed only after the transfer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const std::vector<char>& data = request->getRequestData();
    if (withBody) {
        // The explicit size lets the body contain zero bytes. The data is not copied either, so
        // the request must keep it unchanged until curl_easy_perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data.empty() ? "" : data.data());
    }

    CURLcode result = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(headers);

    // Only transfer failures land here. An HTTP status such as 404 still counts as success and is
    // reported through the response code. Any partial body is discarded.
    if (result != CURLE_OK) {
        std::string text;
        if (transfer.tooLarge)
            text = "response body larger than " + std::to_string(settings.maxResponseBytes) + " bytes";
        else
            text = curlError[0] ? curlError : curl_easy_strerror(result);
        // strncpy adds no terminator when the text fills all 255 bytes, hence the explicit one.
        strncpy(errorBuffer, text.c_str(), 255);
        errorBuffer[255] = '\0';
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer(errorBuffer);
        return;
    }
    log("Received response from request to url %s", url.c_str());
    std::string headerText = transfer.header.text(code);
    response->setResponseCode(code);
    // Headers and body are appended, so whatever the response's buffers already hold stays in
    // front.
    response->getResponseHeader()->insert(response->getResponseHeader()->end(), headerText.begin(), headerText.end());
    response->getResponseData()->insert(response->getResponseData()->end(), transfer.body.begin(), transfer.body.end());
    response->setSucceed(true);
}

} // namespace kite::network
