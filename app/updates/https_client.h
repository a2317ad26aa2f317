#pragma once
// Blocking HTTPS reads for worker threads: each call runs a private event loop on the
// calling thread, so no other thread's objects are touched.
#include <QSslConfiguration>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace vf {

// A request that could not be completed (connection, TLS, time-out, HTTP status,
// refused redirect, oversized or undecodable body).
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A response body read piece by piece.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Up to max_bytes of the body; an empty answer means the body has ended. Throws
    // HttpError when the transfer fails or stalls.
    virtual std::string read(size_t max_bytes) = 0;
};

struct HttpRequest {
    std::string url;
    std::map<std::string, std::string> headers;
    // Longest wait for the next bytes; a silent peer fails after this long.
    double stall_timeout_s = 60.0;
    // When above zero, the whole exchange fails after this long even if bytes trickle.
    double total_timeout_s = 0.0;
};

// Opens one GET request and answers its body stream once the server has sent a 2xx
// status. Redirects are followed only within the same scheme, host and port.
using HttpOpener = std::function<std::unique_ptr<ByteStream>(const HttpRequest&)>;

// The real opener over Qt Network, trusting what the TLS configuration trusts.
HttpOpener https_opener(const QSslConfiguration& tls = QSslConfiguration::defaultConfiguration());

// A version manifest or announcement feed is a few kilobytes; anything past this is
// refused rather than buffered.
inline constexpr size_t MAX_JSON_BYTES = 1 << 20;

using WebJson = nlohmann::json;
using JsonFetch = std::function<WebJson(const std::string& url, double timeout_s)>;

// One GET with the program's "User-Agent" and "Cache-Control: no-cache"; the body must
// be UTF-8 JSON (a byte-order mark is refused). The time-out bounds the whole request.
WebJson http_get_json(const std::string& url, double timeout_s = 10.0,
                      const HttpOpener& opener = https_opener());

// http_get_json bound to one opener, as the checks take it.
JsonFetch json_fetcher(HttpOpener opener);

}  // namespace vf
