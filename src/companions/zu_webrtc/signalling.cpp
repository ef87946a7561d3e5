/*
 * Posts an SDP offer with libcurl and draws the answer's SDP from the reply. `Post` sets up the
 * request, lets `Perform` run it so that a stop request can cut it short, and gathers the body
 * through `Collect`. `ExtractSdp` then takes the body as bare SDP or as a JSON object. Transport
 * errors, refusals and unreadable replies leave as `Failure` with an `errno` value.
 */
#include "companions/zu_webrtc/signalling.h"

#include <algorithm>

#include <curl/curl.h>
#include <json-glib/json-glib.h>

#include "companions/shield.h"
#include "companions/zu_webrtc/failure.h"
#include "companions/zu_webrtc/gstreamer.h"
#include "platform/system/process.h"

namespace ZEL::Rtc {
namespace {

// A `long`, because `curl_easy_setopt` is variadic and reads the timeout as one.
constexpr long kTimeoutMs = 5000;
constexpr int kLongestPollMs = 1000;
constexpr size_t kLargestReply = 1 << 20;
constexpr int kMostBrackets = 256;  // The JSON parser recurses without a limit of its own.

// libcurl takes any return value other than `size` as a write error and ends the transfer, which
// `ErrorOf` turns into `EIO`. A body of exactly 1 MiB passes, and one byte more fails. `Shield`
// keeps a failed allocation from throwing through libcurl's C code.
size_t Collect(char* data, size_t, size_t size, void* reply) {
    auto& text = *static_cast<std::string*>(reply);
    if (text.size() + size > kLargestReply) return 0;
    return Shield(0, [&] { return text.append(data, size), size; });
}

/// As `curl_easy_perform`, but woken by the request to stop.
CURLcode Perform(CURL* request, const std::stop_token& cancel) {
    const Platform::SigpipeGuard guard;
    const Owned<CURLM, curl_multi_cleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), request) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    // Declared after `multi`, so it is destroyed first, and its destructor waits for a callback
    // that is running: the wakeup cannot meet a freed handle. A wakeup that comes before the poll
    // is not lost, but makes the next poll return at once.
    const std::stop_callback wake(cancel, [&] { curl_multi_wakeup(multi.get()); });

    int count = 0;
    while (curl_multi_perform(multi.get(), &count) == CURLM_OK && count > 0 && !cancel.stop_requested()) {
        curl_multi_poll(multi.get(), nullptr, 0, kLongestPollMs, nullptr);
    }
    // There is no message when the loop was left before the transfer ended. The result is copied
    // out first, as the message does not survive the removal of the handle.
    const CURLMsg* const done = curl_multi_info_read(multi.get(), &count);
    const CURLcode result = done ? done->data.result : CURLE_ABORTED_BY_CALLBACK;
    curl_multi_remove_handle(multi.get(), request);
    return result;
}

int ErrorOf(CURLcode result) {
    switch (result) {
        case CURLE_COULDNT_CONNECT:
            return ECONNREFUSED;
        case CURLE_OPERATION_TIMEDOUT:
            return ETIMEDOUT;
        case CURLE_PEER_FAILED_VERIFICATION:
            return EKEYREJECTED;
        default:
            return EIO;
    }
}

std::string Post(const std::string& url, const std::string& offer, const std::stop_token& cancel) {
    const Owned<curl_slist, curl_slist_free_all> headers(curl_slist_append(nullptr, "Content-Type: application/sdp"));
    const Owned<CURL, curl_easy_cleanup> request(curl_easy_init());
    if (!request) throw std::bad_alloc();

    std::string reply;
    curl_easy_setopt(request.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(request.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(request.get(), CURLOPT_HTTPHEADER, headers.get());
    // libcurl does not copy the body, so `offer` must stay alive until `Perform` returns. This
    // option also makes the request a POST.
    curl_easy_setopt(request.get(), CURLOPT_POSTFIELDS, offer.c_str());
    curl_easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(request.get(), CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(request.get(), CURLOPT_TIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(request.get(), CURLOPT_NOSIGNAL, 1L);

    const CURLcode result = Perform(request.get(), cancel);
    // Asked before the result, so that a stop is reported as such and not as the aborted transfer
    // it causes.
    if (cancel.stop_requested()) throw Failure::Cancelled();
    if (result != CURLE_OK) {
        throw Failure(ErrorOf(result), std::string("signalling failed: ") + curl_easy_strerror(result));
    }

    long status = 0;
    curl_easy_getinfo(request.get(), CURLINFO_RESPONSE_CODE, &status);
    // Any 2xx passes, such as 201 / 100 = 2. Redirects are not followed, so a 301 counts as a
    // refusal.
    if (status / 100 != 2) throw Failure(EACCES, "the server refuses with HTTP status " + std::to_string(status));
    return reply;
}

/// A member that is a text or a whole number, as text; empty for any other.
std::string MemberText(JsonObject* object, const char* name) {
    JsonNode* const node = json_object_get_member(object, name);
    if (!node) return "";
    if (json_node_get_value_type(node) == G_TYPE_STRING) return json_node_get_string(node);
    if (json_node_get_value_type(node) == G_TYPE_INT64) return std::to_string(json_node_get_int(node));
    return "";
}

std::string ExtractSdp(const std::string& reply) {
    if (reply.starts_with("v=")) return reply;

    // The count is a cheap upper bound of the nesting depth. It includes brackets inside texts and
    // side by side, so a flat reply with 257 of them is turned down too.
    const auto brackets = std::count_if(reply.begin(), reply.end(), [](char c) { return c == '[' || c == '{'; });
    const Object<JsonParser> parser(json_parser_new());
    const bool parsed =
        brackets <= kMostBrackets && json_parser_load_from_data(parser.get(), reply.c_str(), -1, nullptr);
    JsonNode* const root = parsed ? json_parser_get_root(parser.get()) : nullptr;
    if (!root || !JSON_NODE_HOLDS_OBJECT(root)) throw Failure(EBADMSG, "the reply is neither SDP nor a JSON object");

    JsonObject* const object = json_node_get_object(root);
    // The number 0 and the text "0" both mean success here, as does a missing code.
    if (const std::string code = MemberText(object, "code"); !code.empty() && code != "0") {
        const std::string reason = MemberText(object, "msg");
        throw Failure(EACCES, "the server refuses with code " + code + (reason.empty() ? "" : ": " + reason));
    }
    return MemberText(object, "sdp");
}

}  // namespace

std::string ExchangeOffer(const std::string& url, const std::string& offer, const std::stop_token& cancel) {
    return ExtractSdp(Post(url, offer, cancel));
}

}  // namespace ZEL::Rtc
