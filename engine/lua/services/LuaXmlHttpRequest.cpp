/*
 * Gives Lua scripts the class kt.XMLHttpRequest on top of HttpClient. A script calls open, which
 * prepares a request, then send, which hands it to the client with a callback;
 * handleRequestResponse later stores status, headers and body in the object and calls the script's
 * handler, and the property getters read those fields. A serial number, raised by open and abort,
 * ties an answer to the request it belongs to, so late answers are ignored. The object is
 * reference counted, and send holds one reference until the callback has run.
 */
#include "lua/services/LuaXmlHttpRequest.h"

#include <sstream>

#include "base/ScriptEngineManager.h"
#include "base/ScriptEngineProtocol.h"
#include "lua/core/LuaBindingHelpers.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/core/LuaValue.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

using kite::network::HttpClient;
using kite::network::HttpRequest;
using kite::network::HttpResponse;

namespace {

using HandlerType = kite::ScriptHandlerMgr::HandlerType;

// Knows only all-lower and all-upper spellings: "Post" gives UNKNOWN. send tests the same
// spellings to decide whether a body goes out, so the two must stay in step.
HttpRequest::Type requestTypeFor(const std::string& method)
{
    if (method == "post" || method == "POST")
        return HttpRequest::Type::POST;
    if (method == "get" || method == "GET")
        return HttpRequest::Type::GET;
    if (method == "put" || method == "PUT")
        return HttpRequest::Type::PUT;
    if (method == "delete" || method == "DELETE")
        return HttpRequest::Type::DELETE;
    return HttpRequest::Type::UNKNOWN;
}

} // namespace

// The new request's reference belongs to this object until send gives it up or the destructor
// releases it.
LuaMinXmlHttpRequest::LuaMinXmlHttpRequest() : _httpRequest(new HttpRequest()) {}

LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest()
{
    // Handlers are keyed by address, so entries left behind could be taken for those of a later
    // object at the same place.
    kite::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    if (_httpRequest)
        _httpRequest->release();
}

void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url, bool async)
{
    _url = url;
    _meth = method;
    _readyState = 1;
    _isAsync = async;
    // The length test keeps the subtraction from wrapping and asks for at least one character
    // before the suffix. "data.json" has 9 characters, is compared from 4 on and matches;
    // "data.json?x=1" does not. A match replaces a type the script set earlier, while other
    // addresses leave it alone.
    if (url.size() > 5 && url.compare(url.size() - 5, 5, ".json") == 0)
        _responseType = ResponseType::JSON;
    // Each request goes out once; a new open prepares a new one.
    if (!_httpRequest)
        _httpRequest = new HttpRequest();
    _httpRequest->setRequestType(requestTypeFor(method));
    _httpRequest->setUrl(url);
    _isNetwork = true;
    _readyState = 1;
    _status = 0;
    _isAborted = false;
    // Makes the answer to any earlier send stale. If that send captured 1 and this makes it 2, the
    // old answer arrives with 1 and is ignored.
    ++_requestSerial;
}

void LuaMinXmlHttpRequest::send(const std::string* body)
{
    _errorFlag = false;
    if (!_httpRequest)
        return; // already sent; open prepares the next one
    // A body given with another method is left out of the request without an error.
    if (body && !body->empty() && (_meth == "post" || _meth == "POST" || _meth == "put" || _meth == "PUT"))
        _httpRequest->setRequestData(body->data(), body->size());
    if (!_requestHeader.empty()) {
        std::vector<std::string> lines;
        for (const auto& entry : _requestHeader)
            lines.push_back(entry.first + ": " + entry.second);
        _httpRequest->setHeaders(lines);
    }
    // Copied, so that the callback keeps the number as it was at sending while the field moves on.
    const unsigned int serial = _requestSerial;
    _httpRequest->setResponseCallback([this, serial](HttpClient* client, HttpResponse* response) {
        handleRequestResponse(client, response, serial);
    });
    // The callback holds a bare pointer to this object, and the script may drop its last reference
    // while the request is under way. Taken before the sending, so the matching release cannot
    // come first.
    retain(); // until the callback has run
    HttpClient::getInstance()->sendImmediate(_httpRequest);
    _httpRequest->release();
    // Null marks the request as sent: a second send returns at the top until open makes a new one.
    _httpRequest = nullptr;
}

// Does not stop the transfer; it only makes the answer count for nothing. The flag alone would not
// do, since a following open clears it, but the raised serial still keeps the old answer out.
void LuaMinXmlHttpRequest::abort()
{
    _isAborted = true;
    _readyState = 0;
    ++_requestSerial;
}

void LuaMinXmlHttpRequest::setRequestHeader(const std::string& field, const std::string& value)
{
    auto it = _requestHeader.find(field);
    // A repeated field is joined to the earlier value with a comma: "a" and then "b" are sent as
    // "a,b".
    if (it == _requestHeader.end())
        _requestHeader[field] = value;
    else
        it->second += "," + value;
}

// Built from the parsed fields and not from the raw header, so the status line is not part of it.
std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const
{
    std::string out;
    for (const auto& entry : _httpHeader)
        out += entry.first + ": " + entry.second + "\n";
    return out;
}

// The pointer leads into the header map, so it should be used at once and not kept across another
// response.
const std::string* LuaMinXmlHttpRequest::getResponseHeader(const std::string& name) const
{
    auto it = _httpHeader.find(name);
    return it == _httpHeader.end() ? nullptr : &it->second;
}

void LuaMinXmlHttpRequest::readHeaderLine(const std::string& line)
{
    // Only the first colon splits, so a value may hold more of them. The text after it is kept as
    // it is: "Content-Length: 12" gives the value " 12" with its space. A name that comes again
    // replaces the earlier value.
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        _httpHeader[line.substr(0, colon)] = value;
        return;
    }
    // The status line: the text after the token holding "HTTP" is the status text.
    std::istringstream tokens(line);
    std::string token;
    // An empty line, as at the end of a header block, gives no token and changes nothing.
    while (tokens >> token) {
        if (token.find("HTTP") == std::string::npos)
            continue;
        std::string code;
        if (!(tokens >> code))
            return; // nothing after it: the status text stays as it was
        std::string rest;
        std::getline(tokens, rest);
        size_t newline = rest.find('\n');
        if (newline != std::string::npos)
            rest.erase(newline);
        // The rest still starts with its space, so no separator is added: "HTTP/1.1 200 OK" gives
        // "200" and " OK", joined to "200 OK".
        _statusText = code + rest;
        return;
    }
}

// Runs once for each request sent. Whatever the outcome, it must reach the release at the end,
// which pairs with the retain in send.
void LuaMinXmlHttpRequest::handleRequestResponse(HttpClient*, HttpResponse* response, unsigned int serial)
{
    if (!_isAborted && serial == _requestSerial) {
        if (!response->isSucceed()) {
            // Code 0 means that no HTTP status came at all. A failure with another code leaves the
            // fields as they were, and the handler is still called.
            if (response->getResponseCode() == 0) {
                _errorFlag = true;
                _status = 0;
                _statusText.clear();
            }
        } else {
            const std::vector<char>& header = *response->getResponseHeader();
            std::string text(header.begin(), header.end());
            size_t start = 0;
            // The bound includes the size itself, where substr still gives an empty line. For
            // "a\nb" the lines are 0 to 1 and 2 to 3, then start is 4 and the loop ends.
            while (start <= text.size()) {
                size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                readHeaderLine(text.substr(start, end - start));
                start = end + 1;
            }
            // Only code 200 counts as done and brings a new body. Any other code sets the status
            // to 0 and leaves ready state and body unchanged.
            if (response->getResponseCode() == 200) {
                _readyState = 4;
                _status = 200;
                // The response goes away after this call: its body is taken, not copied.
                _data.clear();
                _data.swap(*response->getResponseData());
                _dataSize = _data.size();
                // Tells pushBodyText that the string it has cached belongs to an older body.
                ++_dataGeneration;
            } else {
                _status = 0;
            }
        }
        int handler =
            kite::ScriptHandlerMgr::getInstance()->getObjectHandler(this, HandlerType::XmlHttpRequestReadyState);
        // Reached after failures as well as successes, so the script's function has to look at the
        // status itself.
        if (handler) {
            kite::CommonScriptEventData data(handler, "");
            kite::ScriptEvent event(kite::kCommonEvent, &data);
            if (auto* engine = kite::ScriptEngineManager::getInstance()->getScriptEngine())
                engine->sendEvent(&event);
        }
    }
    // Must stay last: it may drop the final reference and destroy this object.
    release();
}

// ---- Lua face ----

namespace {

const char kType[] = "kt.XMLHttpRequest";
const char kWrongCount[] = "'%s' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n";

// The callers use the result without a null test, so they depend on invalidSelf raising a Lua
// error for a wrong self.
LuaMinXmlHttpRequest* selfOf(lua_State* L, const char* wrapper)
{
    auto* self = kite::lua_binding::self<LuaMinXmlHttpRequest>(L, kType);
    if (!self)
        kite::lua_binding::invalidSelf(L, wrapper);
    return self;
}

// Leaves out the object itself, which is at index 1.
int argc(lua_State* L)
{
    return lua_gettop(L) - 1;
}

// luaL_error does not return; the return only lets callers end in one statement. They call this
// before making any std::string, whose destructor the jump could skip.
int raiseCount(lua_State* L, const char* method, int given, int expected)
{
    return luaL_error(L, kWrongCount, method, given, expected);
}

// Keeps zero bytes, and turns a number into its text. Other values give an empty string.
std::string textArg(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

int xhr_new(lua_State* L)
{
    int count = lua_gettop(L) - 1;
    if (count != 0)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "XMLHttpRequest", count, 0);
    auto* request = new LuaMinXmlHttpRequest();
    // Hands the creation reference to the autorelease pool, so this function has nothing to
    // release.
    request->autorelease();
    toluafix_pushusertype_ktobject(L, static_cast<int>(request->objectId), &request->luaId, request, kType);
    return 1;
}

// The body as a Lua string, made once per response and kept, weakly keyed by the object's
// userdata (at index 1), so that each read of a large body does not copy it again.
void pushBodyText(lua_State* L, LuaMinXmlHttpRequest* self)
{
    static const char kCache[] = "kt.XMLHttpRequest.bodyText";
    lua_getfield(L, LUA_REGISTRYINDEX, kCache);
    if (!lua_istable(L, -1)) {
        // First read in this Lua state. The table is pushed twice because lua_setfield takes one
        // copy and the code below needs the other.
        lua_pop(L, 1);
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kCache);
    }
    // This slot holds the cache table for now and the result at the end, so the function leaves
    // exactly one new value.
    const int cache = lua_gettop(L);
    lua_pushvalue(L, 1);
    lua_rawget(L, cache);
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, 1);
        // An entry is {generation, string}, and the string is used only while its generation
        // matches the object's.
        const bool current = lua_tonumber(L, -1) == static_cast<lua_Number>(self->_dataGeneration);
        lua_pop(L, 1);
        if (current) {
            lua_rawgeti(L, -1, 2);
            // The stack is cache, entry, string here. The string takes the cache's place and the
            // next line cuts off the entry.
            lua_replace(L, cache);
            lua_settop(L, cache);
            return;
        }
    }
    // Drops the nil of a first read or an entry that is out of date.
    lua_pop(L, 1);
    lua_pushlstring(L, self->_data.data(), self->_dataSize);
    // The entry must not refer to the userdata: a strong value pointing back at its weak key could
    // keep both alive.
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, static_cast<lua_Number>(self->_dataGeneration));
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, 2);
    lua_pushvalue(L, 1);
    // lua_rawset wants the key below the value, so cache, string, entry, key becomes cache,
    // string, key, entry. After it only cache and string remain, and the string replaces the
    // cache.
    lua_insert(L, -2);
    lua_rawset(L, cache);
    lua_replace(L, cache);
}

// The body must push exactly one value, since the function returns 1. There is no argument count
// test because tolua++ passes a getter the property's name besides the object.
#define GETTER(name, body)                                                                                             \
    int name(lua_State* L)                                                                                             \
    {                                                                                                                  \
        LuaMinXmlHttpRequest* self = selfOf(L, #name);                                                                 \
        body;                                                                                                          \
        return 1;                                                                                                      \
    }

GETTER(get_responseType, lua_pushinteger(L, static_cast<int>(self->_responseType)))
GETTER(get_withCredentials, lua_pushboolean(L, self->_withCredentialsValue))
GETTER(get_timeout, lua_pushnumber(L, self->_timeout))
GETTER(get_readyState, lua_pushinteger(L, self->_readyState))
GETTER(get_status, lua_pushinteger(L, self->_status))
GETTER(get_statusText, lua_pushlstring(L, self->_statusText.data(), self->_statusText.size()))
GETTER(get_responseText, pushBodyText(L, self))

#undef GETTER

int get_response(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "get_response");
    using Type = LuaMinXmlHttpRequest::ResponseType;
    // State 4 comes only from an answer with code 200, and the flag excludes a later request that
    // failed without a status.
    const bool done = self->_readyState == 4 && !self->_errorFlag;
    if (self->_responseType == Type::ARRAY_BUFFER) {
        // Returning no value makes the property read as nil until the body is there.
        if (!done)
            return 0;
        // Built anew at each read, unlike the cached text, so a script should keep the table
        // instead of indexing the property in a loop. Bytes read as 0 to 255, from index 1.
        lua_createtable(L, static_cast<int>(self->_dataSize), 0);
        for (size_t i = 0; i < self->_dataSize; ++i) {
            lua_pushinteger(L, static_cast<unsigned char>(self->_data[i]));
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    }
    // JSON is handed over as text, not parsed, and only once done. The remaining types give the
    // text in any state, which is empty before the first body.
    if (self->_responseType == Type::JSON && !done)
        return 0;
    pushBodyText(L, self);
    return 1;
}

int set_responseType(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "set_responseType");
    if (argc(L) != 1)
        return raiseCount(L, "setResponseType", argc(L), 1);
    int value = static_cast<int>(lua_tonumber(L, 2));
    // The range is tested before the cast to the enumeration: -1 and 7 both become 0, and 2.9 has
    // already been cut to 2.
    self->_responseType = static_cast<LuaMinXmlHttpRequest::ResponseType>(value < 0 || value > 4 ? 0 : value);
    return 0;
}

int set_withCredentials(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "set_withCredentials");
    if (argc(L) != 1)
        return raiseCount(L, "setWithCredentials", argc(L), 1);
    self->_withCredentialsValue = lua_toboolean(L, 2) != 0;
    return 0;
}

int set_timeout(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "set_timeout");
    if (argc(L) != 1)
        return raiseCount(L, "setTimeout", argc(L), 1);
    double value = lua_tonumber(L, 2);
    // Clamped first, since converting a double outside the target's range is undefined in C++. So
    // -3 gives 0, 2.7 gives 2 and 5000000000 gives 4294967295.
    self->_timeout = value <= 0 ? 0u : (value >= 4294967295.0 ? 4294967295u : static_cast<unsigned int>(value));
    return 0;
}

int xhr_open(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "xhr_open");
    if (argc(L) < 2)
        return raiseCount(L, "open", argc(L), 2);
    // Left out, the third argument counts as true; an explicit nil is counted as given and reads
    // as false.
    bool async = argc(L) < 3 ? true : lua_toboolean(L, 4) != 0;
    self->open(textArg(L, 2), textArg(L, 3), async);
    return 0;
}

int xhr_send(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "xhr_send");
    std::string body;
    // Only a single string or number is taken as the body, so 12 goes out as "12". Anything else,
    // a table for instance, sends the request without one.
    bool withBody = argc(L) == 1 && lua_isstring(L, 2);
    if (withBody)
        body = textArg(L, 2);
    self->send(withBody ? &body : nullptr);
    return 0;
}

int xhr_abort(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "xhr_abort");
    if (argc(L) == 0)
        self->abort();
    return 0;
}

int xhr_setRequestHeader(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "xhr_setRequestHeader");
    if (argc(L) != 2)
        return raiseCount(L, "setRequestHeader", argc(L), 2);
    self->setRequestHeader(textArg(L, 2), textArg(L, 3));
    return 0;
}

int xhr_getAllResponseHeaders(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "xhr_getAllResponseHeaders");
    if (argc(L) != 0)
        return raiseCount(L, "getAllResponseHeaders", argc(L), 0);
    std::string text = self->getAllResponseHeaders();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int xhr_getResponseHeader(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "xhr_getResponseHeader");
    if (argc(L) != 1)
        return raiseCount(L, "getResponseHeader", argc(L), 1);
    // A header the response did not have reads as nil.
    const std::string* value = self->getResponseHeader(textArg(L, 2));
    // No value is returned for a missing header, while one that is present but empty gives an
    // empty string.
    if (!value)
        return 0;
    lua_pushlstring(L, value->data(), value->size());
    return 1;
}

int xhr_registerScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "xhr_registerScriptHandler");
    if (argc(L) != 1)
        return raiseCount(L, "registerScriptHandler", argc(L), 1);
    // A value that is not a function is stored as 0, which handleRequestResponse takes as no
    // handler.
    int handler = lua_isfunction(L, 2) ? toluafix_ref_function(L, 2, 0) : 0;
    kite::ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, HandlerType::XmlHttpRequestReadyState);
    return 0;
}

int xhr_unregisterScriptHandler(lua_State* L)
{
    LuaMinXmlHttpRequest* self = selfOf(L, "xhr_unregisterScriptHandler");
    if (argc(L) != 0)
        return raiseCount(L, "unregisterScriptHandler", argc(L), 0);
    kite::ScriptHandlerMgr::getInstance()->removeObjectHandler(self, HandlerType::XmlHttpRequestReadyState);
    return 0;
}

int xhr_collect(lua_State* L)
{
    delete static_cast<LuaMinXmlHttpRequest*>(static_cast<kite::Ref*>(tolua_tousertype(L, 1, nullptr)));
    return 0;
}

} // namespace

int register_xml_http_request(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, kType);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    // Naming kt.Ref as the base lets scripts call its methods on a request too.
    tolua_cclass(L, "XMLHttpRequest", kType, "kt.Ref", xhr_collect);
    tolua_beginmodule(L, "XMLHttpRequest");
    tolua_variable(L, "responseType", get_responseType, set_responseType);
    tolua_variable(L, "withCredentials", get_withCredentials, set_withCredentials);
    tolua_variable(L, "timeout", get_timeout, set_timeout);
    // This property and the four after it get no setter, as their values come from the request and
    // its answer.
    tolua_variable(L, "readyState", get_readyState, nullptr);
    tolua_variable(L, "status", get_status, nullptr);
    tolua_variable(L, "statusText", get_statusText, nullptr);
    tolua_variable(L, "responseText", get_responseText, nullptr);
    tolua_variable(L, "response", get_response, nullptr);
    tolua_function(L, "new", xhr_new);
    tolua_function(L, "open", xhr_open);
    tolua_function(L, "send", xhr_send);
    tolua_function(L, "abort", xhr_abort);
    tolua_function(L, "setRequestHeader", xhr_setRequestHeader);
    tolua_function(L, "getAllResponseHeaders", xhr_getAllResponseHeaders);
    tolua_function(L, "getResponseHeader", xhr_getResponseHeader);
    tolua_function(L, "registerScriptHandler", xhr_registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", xhr_unregisterScriptHandler);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
