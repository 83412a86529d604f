#include "network/HttpClient.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <list>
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
    // The worker's transfer under way (requestMutex); an orphaning client stops it and waits
    // for its end on transferEnded, then gives its response back itself.
    bool busy = false;
    std::atomic<bool> cancel{false};
    std::condition_variable transferEnded;
};

// The immediate transfers of a client, each on a thread of its own, shared with those threads.
// A transfer stays listed until the main thread takes it: to deliver it on its scheduler, or to
// give it back when that scheduler will never run again.
struct HttpClient::Immediates
{
    struct Transfer
    {
        HttpResponse* response;
        Scheduler* scheduler; // retained for this transfer
        std::atomic<bool> cancel{false};
        bool ended = false;
        Transfer(HttpResponse* r, Scheduler* s) : response(r), scheduler(s) {}
    };
    std::mutex mutex;
    std::condition_variable ended;
    std::list<Transfer> transfers;

    // Main thread: unlists the transfer and hands back what it held; false when it was taken.
    bool take(const Transfer* transfer, HttpResponse*& response, Scheduler*& scheduler)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = transfers.begin(); it != transfers.end(); ++it) {
            if (&*it != transfer)
                continue;
            response = it->response;
            scheduler = it->scheduler;
            transfers.erase(it);
            return true;
        }
        return false;
    }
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
    Director* director = Director::peekInstance();
    Scheduler* live = director ? director->getScheduler() : nullptr;
    if (_immediates)
        giveUpImmediates(live);
    if (_queues) {
        const bool orphaned = _queues->scheduler != live;
        std::vector<HttpResponse*> unserved;
        {
            std::unique_lock<std::mutex> lock(_queues->requestMutex);
            if (orphaned) {
                for (HttpResponse* response : _queues->requests)
                    if (response)
                        unserved.push_back(response);
                _queues->requests.clear();
                _queues->orphaned = true;
            }
            _queues->requests.push_back(nullptr);
            _queues->sleepCondition.notify_one();
            // A transfer under way could never be delivered: it is stopped, and its response,
            // queued when it ends, is given back below with the undelivered ones.
            if (orphaned) {
                _queues->cancel = true;
                _queues->transferEnded.wait(lock, [this] { return !_queues->busy; });
            }
        }
        for (HttpResponse* response : unserved)
            release(response);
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
        for (HttpResponse* response : undelivered)
            release(response);
    }
}

void HttpClient::giveUpImmediates(Scheduler* live)
{
    // Transfers reporting to a scheduler that will never run again are stopped, waited for and
    // given back here; the others still deliver, with no client.
    std::list<Immediates::Transfer> orphans;
    {
        std::unique_lock<std::mutex> lock(_immediates->mutex);
        std::list<Immediates::Transfer>& transfers = _immediates->transfers;
        for (auto it = transfers.begin(); it != transfers.end();) {
            auto next = std::next(it);
            if (it->scheduler != live) {
                it->cancel = true;
                // Splicing keeps the entry where its thread points; unlisted, a delivery
                // already posted for it finds nothing to take.
                orphans.splice(orphans.end(), transfers, it);
            }
            it = next;
        }
        _immediates->ended.wait(lock, [&] {
            for (const Immediates::Transfer& transfer : orphans)
                if (!transfer.ended)
                    return false;
            return true;
        });
    }
    // Their threads are done with them: the references go back outside the lock.
    for (Immediates::Transfer& transfer : orphans) {
        release(transfer.response);
        transfer.scheduler->release();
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
    if (!_immediates)
        _immediates = std::make_shared<Immediates>();
    std::shared_ptr<Immediates> immediates = _immediates;
    Immediates::Transfer* transfer;
    {
        std::lock_guard<std::mutex> lock(immediates->mutex);
        transfer = &immediates->transfers.emplace_back(response, scheduler);
    }
    HttpAsynConnection::Settings settings{_timeoutForConnect, _caFile, _maxResponseBytes, &transfer->cancel};
    std::thread([immediates, transfer, settings] {
        char errorBuffer[256] = {0};
        HttpAsynConnection::processResponse(transfer->response, errorBuffer, settings);
        std::lock_guard<std::mutex> lock(immediates->mutex);
        transfer->ended = true;
        immediates->ended.notify_all();
        // Given up by the main thread, which releases it: the transfer is not touched again.
        if (transfer->cancel)
            return;
        // Posted under the lock: a client giving the transfer up waits for it, so the scheduler
        // is still held here. Posted to a scheduler that stops running, this never runs: the
        // transfer stays listed and the client gives it back.
        transfer->scheduler->performFunctionInEngineThread([immediates, transfer] {
            HttpResponse* response = nullptr;
            Scheduler* scheduler = nullptr;
            if (!immediates->take(transfer, response, scheduler))
                return;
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
    release(response);
}

void HttpClient::release(HttpResponse* response)
{
    HttpRequest* request = response->getHttpRequest();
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
            queues->busy = response != nullptr;
        }
        if (!response)
            break;
        s_errorBuffer[0] = '\0';
        settings.cancel = &queues->cancel;
        HttpAsynConnection::processResponse(response, s_errorBuffer, settings);
        {
            std::lock_guard<std::mutex> lock(queues->responseMutex);
            queues->responses.push_back(response);
        }
        {
            std::lock_guard<std::mutex> lock(queues->requestMutex);
            queues->busy = false;
            queues->transferEnded.notify_all();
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
        // The orphaning client waited for the transfer under way and gives everything back.
        if (queues->orphaned)
            return;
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
    Scheduler* scheduler = queues->scheduler;
    scheduler->performFunctionInEngineThread([dropped, scheduler] {
        for (HttpResponse* response : dropped)
            release(response);
        scheduler->release();
    });
}

} // namespace kite::network
