#pragma once
// Short messages from the maker: fetched from the feed, at most one shown per check,
// each shown once per user.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "updates/https_client.h"

namespace vf {

inline constexpr double MESSAGES_FETCH_TIMEOUT_S = 60.0;
inline constexpr size_t MAX_SEEN = 200;

struct Message {
    std::string id;
    std::string text;
    std::string start;
    std::string audience = "all";
    std::string button_text;
    std::string button_url;
    bool operator==(const Message&) const = default;
};

// The feed server did not answer (connection, time-out, a body that is not JSON).
class MessageFetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<Message> parse_messages(const WebJson& feed);
std::vector<Message> fetch_messages(const JsonFetch& fetch, const std::string& url);

struct MessagePick {
    std::optional<Message> message;
    std::vector<std::string> mark_seen;
};
MessagePick pick_message(const std::vector<Message>& messages,
                         const std::vector<std::string>& seen);
std::vector<std::string> remember_seen(const std::vector<std::string>& seen,
                                       const std::vector<std::string>& new_ids);

}  // namespace vf
