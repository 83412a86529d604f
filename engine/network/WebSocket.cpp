#include "network/WebSocket.h"

#include <libwebsockets.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "network/WsThreadHelper.h"

namespace kite::network {

namespace {

std::mutex s_caFileMutex;
std::string s_caFile;
constexpr const char* kSystemCaFile = "/etc/ssl/certs/ca-certificates.crt";
// The Close opcode's write kind, which the library's header keeps to itself (the value between
// LWS_WRITE_HTTP and LWS_WRITE_PING): lws_close_reason would drop the connection without
// waiting for the peer's answer.
constexpr auto kWriteClose = static_cast<enum lws_write_protocol>(4);

int onLibraryCallback(struct lws* wsi, enum lws_callback_reasons reason, void*, void* in, size_t len)
{
    lws_context* context = lws_get_context(wsi);
    auto* socket = context ? static_cast<WebSocket*>(lws_context_user(context)) : nullptr;
    if (socket)
        return socket->onSocketCallback(wsi, static_cast<int>(reason), in, len);
    return 0;
}

WsMessage* makeMessage(int what, WebSocket::Data* data = nullptr)
{
    auto* message = new WsMessage();
    message->what = what;
    message->obj = data;
    return message;
}

WebSocket::Data* copyData(const char* bytes, size_t length, bool binary, bool zeroAfter)
{
    auto* data = new WebSocket::Data();
    data->bytes = new char[length + (zeroAfter ? 1 : 0)];
    if (length)
        memcpy(data->bytes, bytes, length);
    if (zeroAfter)
        data->bytes[length] = '\0';
    data->len = static_cast<ssize_t>(length);
    data->isBinary = binary;
    return data;
}

bool parsePort(const std::string& text, int& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

} // namespace

void WebSocket::setSslCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_caFileMutex);
    s_caFile = path;
}

bool WebSocket::parseUrl(const std::string& url, Address& out)
{
    std::string rest;
    Address address;
    if (url.compare(0, 5, "ws://") == 0) {
        rest = url.substr(5);
    } else if (url.compare(0, 6, "wss://") == 0) {
        rest = url.substr(6);
        address.tls = true;
        address.port = 443;
    } else {
        return false;
    }
    size_t authorityEnd = rest.find_first_of("/?");
    std::string authority = rest.substr(0, authorityEnd);
    if (authorityEnd == std::string::npos)
        address.path = "/";
    else if (rest[authorityEnd] == '/')
        address.path = rest.substr(authorityEnd);
    else
        address.path = "/" + rest.substr(authorityEnd);
    std::string portText;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        address.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                return false;
            hasPort = true;
            portText = after.substr(1);
        }
    } else {
        size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
    }
    if (address.host.empty())
        return false;
    if (hasPort && !parsePort(portText, address.port))
        return false;
    out = address;
    return true;
}

WebSocket::Chunk WebSocket::nextChunk(bool binary, size_t sent, size_t total)
{
    size_t length = total - sent < kChunkSize ? total - sent : kChunkSize;
    bool last = sent + length >= total;
    int flags = sent == 0 ? (binary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT) : LWS_WRITE_CONTINUATION;
    if (!last)
        flags |= LWS_WRITE_NO_FIN;
    return {length, flags};
}

WebSocket::WebSocket() = default;

WebSocket::~WebSocket()
{
    closeAndWait();
    if (_wsHelper) {
        _wsHelper->release();
        _wsHelper = nullptr;
    }
    delete[] _wsProtocols;
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols)
{
    Address address;
    if (!parseUrl(url, address))
        return false;
    _delegate = &delegate;
    _host = address.host;
    _port = address.port;
    _path = address.path;
    _tls = address.tls;
    {
        std::lock_guard<std::mutex> lock(s_caFileMutex);
        _caFile = s_caFile;
    }

    if (protocols && !protocols->empty())
        _protocolNames = *protocols;
    else
        _protocolNames = {"default-protocol"};
    _wsProtocols = new lws_protocols[_protocolNames.size() + 1];
    memset(_wsProtocols, 0, sizeof(lws_protocols) * (_protocolNames.size() + 1));
    for (size_t i = 0; i < _protocolNames.size(); ++i) {
        _wsProtocols[i].name = _protocolNames[i].c_str();
        _wsProtocols[i].callback = onLibraryCallback;
    }

    _wsHelper = new WsThreadHelper(this);
    _wsHelper->createThread();
    return true;
}

void WebSocket::send(const std::string& text)
{
    queueCopy(WsMessage::SEND_TEXT, text.data(), text.size());
}

void WebSocket::send(std::string&& text)
{
    queueSend(WsMessage::SEND_TEXT, std::move(text));
}

void WebSocket::send(const unsigned char* bytes, unsigned int length)
{
    queueCopy(WsMessage::SEND_BINARY, reinterpret_cast<const char*>(bytes), length);
}

void WebSocket::sendTextOrBinary(const char* bytes, size_t length)
{
    queueCopy(WsMessage::SEND_TEXT_OR_BINARY, bytes, length);
}

void WebSocket::sendBinary(std::string&& bytes)
{
    queueSend(WsMessage::SEND_BINARY, std::move(bytes));
}

void WebSocket::queueSend(int what, std::string&& payload)
{
    if (_readyState != static_cast<int>(State::OPEN))
        return;
    auto* message = makeMessage(what);
    message->payload = std::move(payload);
    _wsHelper->sendMessageToSubThread(message);
    wakeService();
}

void WebSocket::queueCopy(int what, const char* bytes, size_t length)
{
    if (_readyState != static_cast<int>(State::OPEN))
        return;
    std::string payload;
    {
        std::lock_guard<std::mutex> lock(_spareMutex);
        if (_spare.capacity() >= length)
            payload.swap(_spare);
    }
    // Into the spare when it is big enough: nothing allocated, nothing faulted in.
    payload.assign(bytes, length);
    queueSend(what, std::move(payload));
}

void WebSocket::keepSpare(std::string&& payload)
{
    // The larger buffer is kept; the other is freed here, on the service thread, outside the lock.
    std::string dropped(std::move(payload));
    std::lock_guard<std::mutex> lock(_spareMutex);
    if (dropped.capacity() > _spare.capacity())
        _spare.swap(dropped);
}

void WebSocket::wakeService()
{
    std::lock_guard<std::mutex> lock(_contextMutex);
    if (_context)
        lws_cancel_service(_context);
}

void WebSocket::close()
{
    if (!_wsHelper)
        return;
    for (;;) {
        int state = _readyState;
        if (state == static_cast<int>(State::OPEN)) {
            // Set first: the service thread must never see CLOSING from here without it.
            _closeRequested = true;
            if (_readyState.compare_exchange_strong(state, static_cast<int>(State::CLOSING)))
                break;
            _closeRequested = false;
        } else if (state == static_cast<int>(State::CONNECTING)) {
            // Still connecting: nothing to say goodbye to, the attempt is dropped.
            if (_readyState.compare_exchange_strong(state, static_cast<int>(State::CLOSING)))
                break;
        } else {
            return;
        }
    }
    _closeCalled = true;
    wakeService();
}

void WebSocket::closeAndWait()
{
    if (!_wsHelper)
        return;
    int state = _readyState;
    // A close started here or by an earlier close() whose report has not come yet.
    const bool closing =
        _closeCalled || state == static_cast<int>(State::OPEN) || state == static_cast<int>(State::CONNECTING);
    close();
    _wsHelper->stopUpdates();
    _wsHelper->joinThread();
    _readyState = static_cast<int>(State::CLOSED);
    if (closing && !_closeReported) {
        _closeReported = true;
        _delegate->onClose(this);
    }
}

void WebSocket::onSubThreadEnded()
{
    queueClosed();
}

void WebSocket::onSubThreadStarted()
{
    lws_set_log_level(LLL_ERR, nullptr);
    lws_context_creation_info info;
    memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _wsProtocols;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    // Peers are always checked: against the CA file given, else the system store.
    info.client_ssl_ca_filepath = _caFile.empty() ? kSystemCaFile : _caFile.c_str();
    lws_context* context = lws_create_context(&info);
    if (!context) {
        failConnecting();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _context = context;
    }
    int expected = static_cast<int>(State::CONNECTING);
    _readyState.compare_exchange_strong(expected, static_cast<int>(State::CONNECTING));

    std::string joined;
    for (size_t i = 0; i < _protocolNames.size(); ++i)
        joined += (i ? ", " : "") + _protocolNames[i];
    // The Host header carries the brackets of an IPv6 literal.
    std::string hostHeader = _host.find(':') != std::string::npos ? "[" + _host + "]" : _host;
    lws_client_connect_info connect;
    memset(&connect, 0, sizeof connect);
    connect.context = context;
    connect.address = _host.c_str();
    connect.port = _port;
    connect.ssl_connection = _tls ? LCCSCF_USE_SSL : 0;
    connect.path = _path.c_str();
    connect.host = hostHeader.c_str();
    connect.origin = hostHeader.c_str();
    connect.protocol = joined.c_str();
    connect.ietf_version_or_minus_one = -1;
    connect.pwsi = &_wsInstance;
    if (!lws_client_connect_via_info(&connect))
        failConnecting();
}

int WebSocket::onSubThreadLoop()
{
    int state = _readyState;
    // A close we started waits for the peer's answer (the library bounds that wait).
    bool awaitingClose = state == static_cast<int>(State::CLOSING) && _closeRequested && _wsInstance;
    if ((state == static_cast<int>(State::CLOSING) && !awaitingClose) || state == static_cast<int>(State::CLOSED)) {
        destroyContext();
        return 1;
    }
    if (!_context)
        return 1;
    lws_service(_context, 0);
    return 0;
}

void WebSocket::destroyContext()
{
    lws_context* context;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        context = _context;
    }
    if (context) {
        // Callbacks run inside the destroy; the pointer is cleared only after them.
        lws_context_destroy(context);
        std::lock_guard<std::mutex> lock(_contextMutex);
        _context = nullptr;
    }
    _wsInstance = nullptr;
}

void WebSocket::failConnecting()
{
    // One error per connection, however many library callbacks report the failure.
    int expected = static_cast<int>(State::CONNECTING);
    if (_readyState.compare_exchange_strong(expected, static_cast<int>(State::CLOSING)))
        _wsHelper->sendMessageToUIThread(makeMessage(WsMessage::ERROR));
}

void WebSocket::queueClosed()
{
    if (!_closeQueued.exchange(true))
        _wsHelper->sendMessageToUIThread(makeMessage(WsMessage::CLOSED));
}

int WebSocket::onSocketCallback(struct lws* wsi, int reason, void* in, size_t len)
{
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        failConnecting();
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED: {
        int expected = static_cast<int>(State::CONNECTING);
        if (_readyState.compare_exchange_strong(expected, static_cast<int>(State::OPEN))) {
            lws_callback_on_writable(wsi);
            _wsHelper->sendMessageToUIThread(makeMessage(WsMessage::OPEN));
        }
        break;
    }
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_CLIENT_CLOSED:
        // The close is queued when the service thread ends, after everything before it.
        _wsHelper->quitSubThread();
        _readyState = static_cast<int>(State::CLOSED);
        // The service call would otherwise sleep on until its next timer before the loop ends.
        lws_cancel_service(lws_get_context(wsi));
        break;
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        // The answer to our Close: the connection ends without echoing it back.
        if (_closeSent)
            return -1;
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        onClientReceive(in, len);
        if (_readyState == static_cast<int>(State::CLOSING))
            return -1; // over the cap: the library closes the connection
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        if (_closeRequested) {
            // Our Close frame goes out once; the peer's answer ends the connection, or the
            // library drops it when none comes in time.
            if (!_closeSent) {
                unsigned char frame[LWS_PRE + 2];
                frame[LWS_PRE] = static_cast<unsigned char>(LWS_CLOSE_STATUS_NORMAL >> 8);
                frame[LWS_PRE + 1] = static_cast<unsigned char>(LWS_CLOSE_STATUS_NORMAL & 0xFF);
                if (lws_write(wsi, frame + LWS_PRE, 2, kWriteClose) < 0)
                    return -1;
                _closeSent = true;
                lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_ACK, kCloseWaitSeconds);
            }
            break;
        }
        onClientWritable();
        break;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        // The main thread queued something or wants the loop to look at the state.
        if (_wsInstance && (_readyState == static_cast<int>(State::OPEN) || (_closeRequested && !_closeSent)))
            lws_callback_on_writable(_wsInstance);
        break;
    case LWS_CALLBACK_PROTOCOL_DESTROY:
        // Sent once per protocol; failConnecting reports once.
        if (_readyState == static_cast<int>(State::CONNECTING))
            failConnecting();
        break;
    default:
        break;
    }
    return 0;
}

void WebSocket::onClientReceive(void* in, size_t len)
{
    if (!_inMessage) {
        _receivingBinary = lws_frame_is_binary(_wsInstance) != 0;
        _inMessage = true;
    }
    if (!in)
        len = 0;
    // An empty frame still carries the end of a message, so the final test below runs for it too.
    if (_receiving.size() + len > _maxMessageBytes) {
        _receiving.clear();
        _receiving.shrink_to_fit();
        _inMessage = false;
        int expected = static_cast<int>(State::OPEN);
        if (_readyState.compare_exchange_strong(expected, static_cast<int>(State::CLOSING)))
            _wsHelper->sendMessageToUIThread(makeMessage(WsMessage::ERROR));
        return;
    }
    if (len)
        _receiving.insert(_receiving.end(), static_cast<char*>(in), static_cast<char*>(in) + len);
    // A message may come in several frames and each frame in several chunks.
    if (lws_remaining_packet_payload(_wsInstance) > 0 || !lws_is_final_fragment(_wsInstance))
        return;
    _wsHelper->sendMessageToUIThread(makeMessage(
        WsMessage::RECEIVED, copyData(_receiving.data(), _receiving.size(), _receivingBinary, !_receivingBinary)));
    _receiving.clear();
    _inMessage = false;
}

void WebSocket::onClientWritable()
{
    // Only this thread takes messages off the queue, so the front one stays valid while it is
    // written without the lock the main thread's sends need.
    WsMessage* message;
    {
        std::lock_guard<std::mutex> lock(_wsHelper->_subThreadWsMessageQueueMutex);
        if (_wsHelper->_subThreadWsMessageQueue.empty())
            return;
        message = _wsHelper->_subThreadWsMessageQueue.front();
    }
    // One write per writable callback, as the library asks; the next chunk waits for the next.
    const std::string& payload = message->payload;
    if (message->what == WsMessage::SEND_TEXT_OR_BINARY)
        message->what = memchr(payload.data(), 0, payload.size()) ? WsMessage::SEND_BINARY : WsMessage::SEND_TEXT;
    Chunk chunk = nextChunk(message->what == WsMessage::SEND_BINARY, message->issued, payload.size());
    _writeBuffer.resize(LWS_PRE + chunk.length + LWS_PRE);
    if (chunk.length)
        memcpy(_writeBuffer.data() + LWS_PRE, payload.data() + message->issued, chunk.length);
    int written = lws_write(_wsInstance, _writeBuffer.data() + LWS_PRE, chunk.length,
                            static_cast<enum lws_write_protocol>(chunk.flags));
    if (written < 0) {
        lws_callback_on_writable(_wsInstance);
        return;
    }
    message->issued += chunk.length;
    bool more;
    const bool sent = message->issued >= payload.size();
    {
        std::lock_guard<std::mutex> lock(_wsHelper->_subThreadWsMessageQueueMutex);
        auto& queue = _wsHelper->_subThreadWsMessageQueue;
        if (sent)
            queue.pop_front();
        more = !queue.empty();
    }
    // Outside the queue's lock, which a send on the main thread waits for.
    if (sent) {
        keepSpare(std::move(message->payload));
        WsThreadHelper::freeMessage(message);
    }
    if (more)
        lws_callback_on_writable(_wsInstance);
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* message)
{
    switch (message->what) {
    case WsMessage::OPEN:
        _delegate->onOpen(this);
        break;
    case WsMessage::RECEIVED:
        _delegate->onMessage(this, *static_cast<Data*>(message->obj));
        break;
    case WsMessage::ERROR:
        _delegate->onError(this, ErrorCode::CONNECTION_FAILURE);
        break;
    case WsMessage::CLOSED:
        // The service thread's last act was to queue this: the join does not wait.
        _wsHelper->joinThread();
        _readyState = static_cast<int>(State::CLOSED);
        if (!_closeReported) {
            _closeReported = true;
            _delegate->onClose(this);
        }
        break;
    default:
        break;
    }
}

} // namespace kite::network
