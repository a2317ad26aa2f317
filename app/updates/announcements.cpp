#include "updates/announcements.h"

#include <QString>
#include <algorithm>

#include "utils/json_read.h"
#include "utils/log.h"
#include "utils/text.h"

namespace vf {

namespace {

constexpr JsonLeniency ANY_AS_TEXT{.text = JsonLeniency::Text::any};

// Values of any JSON type are taken as their text; absent or null is empty.
std::string text_of(const WebJson& obj, const char* key) {
    const WebJson* value = json_member(obj, key);
    if (value == nullptr) return {};
    return read_json<std::string>(*value, ANY_AS_TEXT).value.value_or(std::string());
}

std::optional<Message> parse_one(const WebJson& item) {
    if (!item.is_object()) return std::nullopt;
    Message m;
    m.id = trim_text(text_of(item, "id"));
    m.text = trim_text(text_of(item, "text"));
    if (m.id.empty() || m.text.empty()) return std::nullopt;
    const std::string audience = text_of(item, "audience");
    m.audience = audience.empty() ? "all" : audience;
    const std::string url = text_of(item, "button_url");
    if (url.rfind("https://", 0) == 0) {
        m.button_url = url;
        m.button_text = trim_text(text_of(item, "button_text"));
    }
    m.start = text_of(item, "start");
    return m;
}

bool is_for_this_user(const Message& m) {
    return m.audience == "all" || m.audience == "licensed";
}

}  // namespace

std::vector<Message> parse_messages(const WebJson& feed) {
    std::vector<Message> out;
    if (!feed.is_object()) return out;
    auto ok = feed.find("ok");
    auto messages = feed.find("messages");
    if (ok == feed.end() || !ok->is_boolean() || !ok->get<bool>()) return out;
    if (messages == feed.end() || !messages->is_array()) return out;
    for (const WebJson& item : *messages) {
        if (std::optional<Message> m = parse_one(item)) out.push_back(std::move(*m));
    }
    return out;
}

std::vector<Message> fetch_messages(const JsonFetch& fetch, const std::string& url) {
    WebJson feed;
    try {
        feed = fetch(url, MESSAGES_FETCH_TIMEOUT_S);
    } catch (const HttpError& e) {
        get_logger("velnor-fenzo.messages")->info("Message check failed: {}", e.what());
        throw MessageFetchError(e.what());
    }
    return parse_messages(feed);
}

MessagePick pick_message(const std::vector<Message>& messages,
                         const std::vector<std::string>& seen) {
    MessagePick pick;
    const Message* best = nullptr;
    for (const Message& m : messages) {
        if (!is_for_this_user(m)) continue;
        if (std::find(seen.begin(), seen.end(), m.id) != seen.end()) continue;
        pick.mark_seen.push_back(m.id);
        // Strictly greater keeps the first of equal starts.
        if (!best || m.start > best->start) best = &m;
    }
    if (best) pick.message = *best;
    return pick;
}

std::vector<std::string> remember_seen(const std::vector<std::string>& seen,
                                       const std::vector<std::string>& new_ids) {
    std::vector<std::string> out = seen;
    for (const std::string& id : new_ids) {
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    if (out.size() > MAX_SEEN) out.erase(out.begin(), out.end() - MAX_SEEN);
    return out;
}

}  // namespace vf
