#include "network/HttpClient.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/Scheduler.h"
#include "network/HttpAsynConnection.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "runtime/Director.h"

namespace kite::network {

namespace {

HttpClient* s_HttpClient = nullptr;
std::mutex s_instanceMutex; // guards s_HttpClient against the worker's look

} // namespace

// Shared by the client and its worker, so either may go first. A null request is the
// sentinel that ends the worker. Responses are made on the main thread (reference counts are
// main-thread only) and travel with their requests.
struct HttpClient::Queues
{
    std::mutex requestMutex;
    std::condition_variable sleepCondition;
    std::deque<HttpResponse*> requests; // the response carries its request; null: sentinel
    std::mutex responseMutex;
    std::deque<HttpResponse*> responses;
    Scheduler* scheduler = nullptr;
    HttpAsynConnection::Settings settings;
    // The client went after the director: nothing will run the scheduler again, so the main
    // thread has already given back what it could and the worker posts nothing more.
    bool orphaned = false;
};

HttpClient* HttpClient::getInstance()
{
    if (!s_HttpClient) {
        HttpClient* client = new (std::nothrow) HttpClient();
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        s_HttpClient = client;
    }
    return s_HttpClient;
}

void HttpClient::destroyInstance()
{
    delete s_HttpClient;
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient()
{
    {
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        if (s_HttpClient == this)
            s_HttpClient = nullptr;
    }
    if (_queues) {
        Director* director = Director::peekInstance();
        const bool orphaned = !director || director->getScheduler() != _queues->scheduler;
        std::vector<HttpResponse*> unserved;
        {
            std::lock_guard<std::mutex> lock(_queues->requestMutex);
            if (orphaned) {
                for (HttpResponse* response : _queues->requests)
                    if (response)
                        unserved.push_back(response);
                _queues->requests.clear();
                _queues->orphaned = true;
            }
            _queues->requests.push_back(nullptr);
        }
        _queues->sleepCondition.notify_one();
        for (HttpResponse* response : unserved) {
            HttpRequest* request = response->getHttpRequest();
            response->release();
            request->release();
        }
        if (orphaned) {
            _queues->scheduler->release();
            _queues->scheduler = nullptr;
        }
        // Responses not yet delivered are dropped here, on the main thread.
        std::deque<HttpResponse*> undelivered;
        {
            std::lock_guard<std::mutex> lock(_queues->responseMutex);
            undelivered.swap(_queues->responses);
        }
        for (HttpResponse* response : undelivered) {
            HttpRequest* request = response->getHttpRequest();
            response->release();
            request->release();
        }
    }
}

bool HttpClient::lazyInitThreadSemphore()
{
    if (!_queues) {
        _queues = std::make_shared<Queues>();
        _queues->scheduler = Director::getInstance()->getScheduler();
        _queues->scheduler->retain();
        std::thread(networkThread, _queues).detach();
    }
    return true;
}

void HttpClient::send(HttpRequest* request)
{
    lazyInitThreadSemphore();
    if (!request)
        return;
    request->retain();
    auto* response = new HttpResponse(request);
    {
        std::lock_guard<std::mutex> lock(_queues->requestMutex);
        _queues->settings = {_timeoutForConnect, _caFile, _maxResponseBytes};
        _queues->requests.push_back(response);
    }
    _queues->sleepCondition.notify_one();
}

void HttpClient::sendImmediate(HttpRequest* request)
{
    if (!request)
        return;
    request->retain();
    auto* response = new HttpResponse(request);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->retain();
    HttpAsynConnection::Settings settings{_timeoutForConnect, _caFile, _maxResponseBytes};
    std::thread([response, scheduler, settings] {
        char errorBuffer[256] = {0};
        HttpAsynConnection::processResponse(response, errorBuffer, settings);
        scheduler->performFunctionInEngineThread([response, scheduler] {
            deliver(s_HttpClient, response);
            scheduler->release();
        });
    }).detach();
}

void HttpClient::deliver(HttpClient* client, HttpResponse* response)
{
    HttpRequest* request = response->getHttpRequest();
    if (request->getCallback())
        request->getCallback()(client, response);
    else if (request->getTarget() && request->getSelector())
        (request->getTarget()->*request->getSelector())(client, response);
    response->release();
    request->release();
}

void HttpClient::dispatchResponseCallbacks()
{
    if (!_queues)
        return;
    HttpResponse* response = nullptr;
    {
        std::lock_guard<std::mutex> lock(_queues->responseMutex);
        if (_queues->responses.empty())
            return;
        response = _queues->responses.front();
        _queues->responses.pop_front();
    }
    deliver(this, response);
}

void HttpClient::networkThread(std::shared_ptr<Queues> queues)
{
    static char s_errorBuffer[256];
    for (;;) {
        HttpResponse* response = nullptr;
        HttpAsynConnection::Settings settings;
        {
            std::unique_lock<std::mutex> lock(queues->requestMutex);
            queues->sleepCondition.wait(lock, [&] { return !queues->requests.empty(); });
            response = queues->requests.front();
            queues->requests.pop_front();
            settings = queues->settings;
        }
        if (!response)
            break;
        s_errorBuffer[0] = '\0';
        HttpAsynConnection::processResponse(response, s_errorBuffer, settings);
        {
            std::lock_guard<std::mutex> lock(queues->responseMutex);
            queues->responses.push_back(response);
        }
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        if (s_HttpClient && s_HttpClient->_queues == queues) {
            queues->scheduler->performFunctionInEngineThread([queues] {
                // The client may be gone by the time this runs.
                if (s_HttpClient && s_HttpClient->_queues == queues)
                    s_HttpClient->dispatchResponseCallbacks();
            });
        }
    }
    // Requests behind the sentinel are never served; what the worker still holds is released on
    // the main thread, where reference counts live.
    std::vector<HttpResponse*> dropped;
    {
        std::lock_guard<std::mutex> lock(queues->requestMutex);
        for (HttpResponse* response : queues->requests)
            if (response)
                dropped.push_back(response);
        queues->requests.clear();
    }
    {
        std::lock_guard<std::mutex> lock(queues->responseMutex);
        dropped.insert(dropped.end(), queues->responses.begin(), queues->responses.end());
        queues->responses.clear();
    }
    {
        std::lock_guard<std::mutex> lock(queues->requestMutex);
        // A transfer still running when the client was orphaned cannot be given back to a main
        // loop; it is left rather than released on this thread.
        if (queues->orphaned)
            return;
    }
    Scheduler* scheduler = queues->scheduler;
    scheduler->performFunctionInEngineThread([dropped, scheduler] {
        for (HttpResponse* response : dropped) {
            HttpRequest* request = response->getHttpRequest();
            response->release();
            request->release();
        }
        scheduler->release();
    });
}

} // namespace kite::network
