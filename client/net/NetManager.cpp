/*
 * Sends tagged HTTP requests and turns their responses into notifications. sendMessage builds a
 * request from the stored URL and type; the client later calls onHttpRequestCompleted, which
 * passes the response to recvMessage or onError. Both wrap the bytes in a ProtocolUtils on the
 * stack, so a handler must copy what it wants to keep after the call.
 */
#include "net/NetManager.h"

#include <cstring>
#include <new>

#include "net/NetDataWrap.h"
#include "net/NetEventHandler.h"
#include "net/ProtocolUtils.h"
#include "net/TransMsg.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

using kite::network::HttpClient;
using kite::network::HttpRequest;
using kite::network::HttpResponse;

NetManager* NetManager::sm_pInstance = nullptr;

namespace {

void sendNetRecv(const ProtocolUtils& body)
{
    if (NetEventHandler* handler = NetEventHandler::installed())
        handler->onHttpMessage(body);
}

// "HTTP/1.1 404 Not Found\n..." -> "Not Found".
std::string reasonPhrase(const std::vector<char>& header)
{
    std::string line(header.begin(), header.end());
    line = line.substr(0, line.find_first_of("\r\n"));
    const size_t code = line.find(' ');
    if (code == std::string::npos)
        return std::string();
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the phrase starts at 13. A line
    // that ends after the code, such as "HTTP/2 404", gives an empty string.
    const size_t reason = line.find(' ', code + 1);
    return reason == std::string::npos ? std::string() : line.substr(reason + 1);
}

} // namespace

NetManager* NetManager::getInstance()
{
    if (!sm_pInstance) {
        auto* made = new (std::nothrow) NetManager();
        // When init fails, null stays stored and the next call tries again.
        if (made && !made->init()) {
            delete made;
            made = nullptr;
        }
        sm_pInstance = made;
    }
    return sm_pInstance;
}

void NetManager::destroyInstance()
{
    HttpClient::destroyInstance();
    if (sm_pInstance) {
        // Requests still in flight hold their own references.
        sm_pInstance->release();
        sm_pInstance = nullptr;
    }
}

bool NetManager::init()
{
    _dataWrap = NetDataWrap::getInstance();
    if (!_dataWrap)
        return false;
    _url.clear();
    _type = POST;
    return true;
}

void NetManager::setType(int type)
{
    // The unsigned cast turns a negative value into a huge one, so -1 becomes UNKNOWN just as 7
    // does.
    _type = static_cast<unsigned int>(type) > UNKNOWN ? UNKNOWN : static_cast<Type>(type);
}

bool NetManager::sendMessage(const char* tag, const char* body, bool flag)
{
    (void)flag;
    if (_url.empty())
        return false;
    const std::string tagText = tag ? tag : "";
    auto* request = new HttpRequest();
    // A plain cast, so renumbering either enum alone would change the method that is sent.
    request->setRequestType(static_cast<HttpRequest::Type>(_type));
    // No separator is added: the base URL must already end with whatever belongs before the tag.
    request->setUrl(_url + tagText);
    request->setTag(tagText);
    request->setResponseCallback(this,
                                 static_cast<kite::network::SEL_HttpResponse>(&NetManager::onHttpRequestCompleted));
    if (body && *body)
        request->setRequestData(body, std::strlen(body));
    HttpClient::getInstance()->send(request);
    // Gives up the reference held since the new above, so request must not be used after it.
    request->release();
    return true;
}

void NetManager::onHttpRequestCompleted(HttpClient* client, HttpResponse* response)
{
    (void)client;
    if (!response)
        return;
    // A response without its request is still reported, under an empty tag.
    const std::string tag = response->getHttpRequest() ? response->getHttpRequest()->getTag() : std::string();
    const long code = response->getResponseCode();
    if (!response->isSucceed()) {
        onError(tag.c_str(), static_cast<uint32_t>(code), response->getErrorBuffer());
        return;
    }
    // A status outside 2xx is a failure, not data: its reason phrase becomes the error text.
    if (code < 200 || code > 299) {
        // A 304 or a 404 ends here, while a 204 goes on to recvMessage.
        onError(tag.c_str(), static_cast<uint32_t>(code), reasonPhrase(*response->getResponseHeader()).c_str());
        return;
    }
    const std::vector<char>* data = response->getResponseData();
    recvMessage(tag.c_str(), std::string(data->begin(), data->end()));
}

bool NetManager::recvMessage(const char* tag, const std::string& data)
{
    // The length travels beside the pointer, so data containing zero bytes arrives whole.
    ProtocolUtils body(tag, data.data(), static_cast<uint32_t>(data.size()), 0);
    sendNetRecv(body);
    return true;
}

std::string NetManager::errorBody(const std::string& tag, uint32_t code, const std::string& text)
{
    TransMsg message;
    // Nothing labels the fields, so a reader must take them in this order. Tag "ab" and text "x"
    // give 4 + 4 + 3 = 11 bytes.
    message.writeDWord(code);
    message.writeBSTR(tag);
    message.writeBSTR(text);
    return std::string(message.allData(), static_cast<size_t>(message.dataSize()));
}

void NetManager::onError(const char* tag, uint32_t code, const char* text)
{
    // Kept in a local because error only points into it; it has to last until sendNetRecv returns.
    const std::string body = errorBody(tag ? tag : "", code, text ? text : "");
    ProtocolUtils error("NET_ERROR", body.data(), static_cast<uint32_t>(body.size()), 0);
    sendNetRecv(error);
}
