#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kite::test {

// A tiny HTTP server on 127.0.0.1 that records each request's raw text and answers with the
// canned replies given, one per connection, in order (the last one repeats). Lets tests see
// exactly what a client put on the wire, which the demo backend does not record. An answer can
// be held back until the test lets it go, so that a test decides when it arrives.
class LoopbackHttpServer
{
public:
    explicit LoopbackHttpServer(std::vector<std::string> replies) : _replies(std::move(replies))
    {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer()
    {
        _stop = true;
        ::shutdown(_listener, SHUT_RDWR);
        ::close(_listener);
        _thread.join();
        release();
        for (std::thread& held : _held)
            held.join();
    }

    int port() const { return _port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }
    // Waits until `count` requests have come in; false when they have not after `seconds`, a
    // bound against hanging only.
    bool waitForRequests(size_t count, int seconds = 30) const
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return _requests.size() >= count; });
    }

    // Requests for exactly this path get their answer only after release(), each from a thread
    // of its own, while later connections are answered as usual. Call before the request comes.
    void hold(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _heldPath = path;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

    // A reply with the given status line, extra header lines (each ending CR LF) and body.
    static std::string reply(const std::string& status, const std::string& headers, const std::string& body)
    {
        return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void serve()
    {
        size_t served = 0;
        while (!_stop) {
            int client = ::accept(_listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::string text;
            char buffer[4096];
            size_t need = std::string::npos;
            while (true) {
                size_t end = text.find("\r\n\r\n");
                if (end != std::string::npos && need == std::string::npos) {
                    size_t length = 0;
                    size_t at = text.find("Content-Length: ");
                    if (at != std::string::npos && at < end)
                        length = std::strtoul(text.c_str() + at + 16, nullptr, 10);
                    need = end + 4 + length;
                }
                if (need != std::string::npos && text.size() >= need)
                    break;
                ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                text.append(buffer, static_cast<size_t>(got));
            }
            bool held = false;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _requests.push_back(text);
                held = !_heldPath.empty() && !_released && pathOf(text) == _heldPath;
                _changed.notify_all();
            }
            const std::string& chosen = _replies[served < _replies.size() ? served : _replies.size() - 1];
            ++served;
            if (!held) {
                answerAndClose(client, chosen);
                continue;
            }
            _held.emplace_back([this, client, &chosen] {
                {
                    std::unique_lock<std::mutex> lock(_mutex);
                    _changed.wait(lock, [this] { return _released; });
                }
                answerAndClose(client, chosen);
            });
        }
    }

    static std::string pathOf(const std::string& request)
    {
        size_t start = request.find(' ');
        if (start == std::string::npos)
            return "";
        size_t end = request.find(' ', start + 1);
        return request.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }

    static void answerAndClose(int client, const std::string& answer)
    {
        char buffer[4096];
        size_t sent = 0;
        while (sent < answer.size()) {
            ssize_t put = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += static_cast<size_t>(put);
        }
        ::shutdown(client, SHUT_WR);
        while (::recv(client, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(client);
    }

    std::vector<std::string> _replies;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    std::vector<std::string> _requests;
    std::string _heldPath;
    bool _released = false;
    std::vector<std::thread> _held; // the serving thread's, joined after it
    std::thread _thread;
};

} // namespace kite::test
