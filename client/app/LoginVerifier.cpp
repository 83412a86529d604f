/*
 * Asks a login server over HTTP whether a channel's user is genuine. verify builds the form body
 * with requestBody, sends it with libcurl while collect gathers the reply, and hands status and
 * reply to judgeReply, which does no networking of its own. Each refusal leaves a reason in the
 * verdict, and acceptance is set in one place, after every check has passed.
 */
#include "app/LoginVerifier.h"

#include <curl/curl.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "app/LoginSdk.h"

namespace {

// Packs three bytes into 24 bits and writes them as four 6-bit indexes. "Man" is 77, 97, 110,
// which splits into 19, 22, 5, 46 and gives "TWFu". One byte left over, "M", gives 19 and 16, so
// "TQ==".
std::string base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round for inputs shorter than two
    // bytes. The unsigned char casts keep bytes from 0x80 up from sign-extending over their
    // neighbours.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const size_t left = bytes.size() - i;
    if (left) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2)
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// libcurl may call this several times for one reply, so each piece is appended. Returning fewer
// bytes than were offered makes libcurl abort the transfer, and verify then reports a failed
// request instead of judging a partial body.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    // A login reply is small; a huge one is not an acceptance.
    if (body->size() + bytes > 64 * 1024)
        return 0;
    body->append(data, bytes);
    return bytes;
}

} // namespace

std::string LoginVerifier::requestBody(const LoginSdkUser& user, const std::string& productCode)
{
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    const std::pair<const char*, const std::string*> fields[] = {
        {"userId", &user.userId}, {"token", &user.token}, {"channel", &user.channelId}, {"productCode", &productCode}};
    for (const auto& field : fields) {
        writer.Key(field.first);
        writer.String(field.second->c_str(), static_cast<rapidjson::SizeType>(field.second->size()));
    }
    writer.EndObject();
    return "str=" + base64(std::string(text.GetString(), text.GetSize()));
}

// The checks run from the outside in: status, JSON form, result, user. A 204 with no body passes
// the first and fails the second.
LoginVerdict LoginVerifier::judgeReply(long status, const std::string& body, const std::string& userId)
{
    LoginVerdict verdict;
    if (status < 200 || status > 299) {
        verdict.reason = "the login check answered HTTP " + std::to_string(status);
        return verdict;
    }
    rapidjson::Document reply;
    reply.Parse(body.c_str(), body.size());
    if (reply.HasParseError() || !reply.IsObject()) {
        verdict.reason = "the login check's reply is not a JSON object";
        return verdict;
    }
    auto result = reply.FindMember("result");
    if (result == reply.MemberEnd() || !result->value.IsString()) {
        verdict.reason = "the login check's reply has no result";
        return verdict;
    }
    if (std::string(result->value.GetString(), result->value.GetStringLength()) != "ok") {
        auto why = reply.FindMember("reason");
        verdict.reason = "the login was rejected";
        if (why != reply.MemberEnd() && why->value.IsString())
            verdict.reason += std::string(": ") + why->value.GetString();
        return verdict;
    }
    // The reply must name the same user that was sent, as a string; a missing userId or a numeric
    // one is refused even when the result is "ok".
    auto user = reply.FindMember("userId");
    if (user == reply.MemberEnd() || !user->value.IsString() ||
        std::string(user->value.GetString(), user->value.GetStringLength()) != userId) {
        verdict.reason = "the login check accepted another user";
        return verdict;
    }
    verdict.accepted = true;
    return verdict;
}

// Blocks the calling thread until the reply is in or the timeout ends. libcurl takes a timeout of
// 0 as no limit.
LoginVerdict LoginVerifier::verify(const std::string& baseUrl, const LoginSdkUser& user, const std::string& productCode,
                                   long timeoutSeconds)
{
    LoginVerdict verdict;
    if (baseUrl.empty()) {
        verdict.reason = "no login check address is configured";
        return verdict;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        verdict.reason = "the login check could not be started";
        return verdict;
    }
    const std::string url = requestUrl(baseUrl);
    const std::string body = requestBody(user, productCode);
    std::string reply;
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the text, so body must outlive curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    // Keeps libcurl from using signals for its timeouts, which would be unsound in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // Read before the cleanup, which frees the handle that holds it.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // Tested before the status, because a transfer that breaks off after its headers can already
    // carry a 200.
    if (code != CURLE_OK) {
        verdict.reason =
            std::string("the login check could not be reached: ") + (error[0] ? error : curl_easy_strerror(code));
        return verdict;
    }
    return judgeReply(status, reply, user.userId);
}
