/*
 * Tests the announcement feed from parsing to fetching. parse_messages turns a feed object into
 * cleaned Message values, pick_message picks one to show and the ids to mark as seen, and
 * remember_seen merges those ids into a bounded list. fetch_messages fetches the feed from a local
 * HTTPS test server. The feed and msg helpers build the JSON, so each test writes only the fields
 * it varies.
 */
#include "updates/announcements.h"

#include <gtest/gtest.h>

#include "update_fixture.h"

namespace vf {
namespace {

// ok defaults to boolean true; the tests pass other values to show that only that exact value
// counts.
WebJson feed(WebJson messages, WebJson ok = true) {
    return {{"ok", ok}, {"messages", std::move(messages)}};
}

// extra is merged last with update, so it can override text or start or add fields.
WebJson msg(const std::string& id, const std::string& start, WebJson extra = WebJson::object()) {
    WebJson m = {{"id", id}, {"text", "Hello " + id}, {"start", start}};
    m.update(extra);
    return m;
}

std::vector<std::string> ids(const std::vector<Message>& messages) {
    std::vector<std::string> out;
    for (const Message& m : messages) out.push_back(m.id);
    return out;
}

TEST(Announcements, UnusableFeedsGiveNothing) {
    const WebJson one = WebJson::array({msg("a", "")});
    // Refused, in order: ok false, null or the string "true"; ok missing; messages not an array;
    // the feed an array or a plain string.
    for (const WebJson& f :
         {feed(one, false), feed(one, nullptr), feed(one, "true"), WebJson{{"messages", one}},
          feed(WebJson::object()), WebJson::array({one}), WebJson("ok")}) {
        EXPECT_TRUE(parse_messages(f).empty()) << f.dump();
    }
}

TEST(Announcements, EntriesAreCleanedOneByOne) {
    const auto parsed = parse_messages(feed(WebJson::array({
        "not an object",
        msg("blank", "", {{"text", "   \n"}}),
        {{"text", "no id"}},
        msg(" a ", "2026-10-21T18:00:00.000Z",
            {{"text", "  <b>Hi</b>  "},
             {"button_text", " Read "},
             {"button_url", "https://x.test/a"}}),
        msg("b", "", {{"button_text", "Open"}, {"button_url", "http://x.test/b"}}),
        msg("c", "", {{"audience", ""}, {"button_url", "https://x.test/c"}}),
        {{"id", 7}, {"text", "numeric id"}, {"audience", "beta"}, {"start", nullptr}},
    })));
    // A non-object entry, blank text and a missing id each drop an entry. The id " a " comes back
    // trimmed, and the numeric id 7 comes back as "7".
    ASSERT_EQ(ids(parsed), (std::vector<std::string>{"a", "b", "c", "7"}));
    EXPECT_EQ(parsed[0].text, "<b>Hi</b>");
    EXPECT_EQ(parsed[0].button_text, "Read");
    EXPECT_EQ(parsed[0].button_url, "https://x.test/a");
    EXPECT_EQ(parsed[0].start, "2026-10-21T18:00:00.000Z");
    // A button is never kept without a safe link.
    EXPECT_EQ(parsed[1].button_text, "");
    EXPECT_EQ(parsed[1].button_url, "");
    // An empty audience becomes all. A kept URL with no button text leaves the label empty.
    EXPECT_EQ(parsed[2].audience, "all");
    EXPECT_EQ(parsed[2].button_url, "https://x.test/c");
    EXPECT_EQ(parsed[2].button_text, "");
    EXPECT_EQ(parsed[3].audience, "beta");
    // A null start reads as empty.
    EXPECT_EQ(parsed[3].start, "");
}

TEST(Announcements, PickShowsTheNewestUnseenAndMarksAllCandidates) {
    const auto messages = parse_messages(feed(WebJson::array({
        msg("old", "2026-01-01T00:00:00.000Z"),
        msg("new", "2026-03-01T00:00:00.000Z", {{"audience", "licensed"}}),
        msg("mid", "2026-02-01T00:00:00.000Z"),
        msg("beta", "2027-01-01T00:00:00.000Z", {{"audience", "beta"}}),
        msg("seen", "2028-01-01T00:00:00.000Z"),
    })));
    const MessagePick pick = pick_message(messages, {"seen"});
    ASSERT_TRUE(pick.message);
    EXPECT_EQ(pick.message->id, "new");
    // seen is excluded and beta is another audience. Of old, new and mid, the latest start wins,
    // and all three come back to be marked, in feed order.
    EXPECT_EQ(pick.mark_seen, (std::vector<std::string>{"old", "new", "mid"}));
    // Once remembered, nothing is shown again; the other audience is never marked.
    const auto seen = remember_seen({"seen"}, pick.mark_seen);
    const MessagePick again = pick_message(messages, seen);
    EXPECT_FALSE(again.message);
    EXPECT_TRUE(again.mark_seen.empty());
}

TEST(Announcements, EqualStartsKeepFeedOrderAndEmptyStartIsOldest) {
    const auto messages = parse_messages(feed(WebJson::array(
        {msg("none", ""), msg("first", "2026-05-05"), msg("second", "2026-05-05")})));
    // An empty start sorts before any date, and of two equal starts the one earlier in the feed
    // wins.
    EXPECT_EQ(pick_message(messages, {}).message->id, "first");
}

TEST(Announcements, RememberKeepsTheLastTwoHundredInOrder) {
    std::vector<std::string> seen;
    for (int i = 0; i < 199; ++i) seen.push_back("m" + std::to_string(i));
    // 199 ids plus x and y make 201, so the oldest, m0, is dropped to stay at MAX_SEEN. The
    // repeated x is not added again, which leaves y last.
    const auto out = remember_seen(seen, {"m5", "x", "y", "x"});
    ASSERT_EQ(out.size(), MAX_SEEN);
    EXPECT_EQ(out.front(), "m1");
    EXPECT_EQ(out[out.size() - 2], "x");
    EXPECT_EQ(out.back(), "y");
}

class MessageFetch : public test::UpdateFixture {};

TEST_F(MessageFetch, RealFeedOverHttpsAndFailuresRaise) {
    server.set_route(
        "/feed",
        test::Route{200, QByteArray::fromStdString(feed(WebJson::array({msg("a", "")})).dump())});
    // json_fetcher over https_opener with the fixture's TLS settings, so the request crosses a
    // real TLS connection to the test server.
    const JsonFetch fetch = json_fetcher(https_opener(settings.tls));
    EXPECT_EQ(ids(fetch_messages(fetch, settings.messages_url)), std::vector<std::string>{"a"});
    // The fetcher adds the action and product query to the feed address.
    EXPECT_TRUE(server.last_request_head().startsWith("GET /feed?action=mesajlar&product=fenzo "));
    // JSON that is not a feed is an answer: nothing to show, no retry.
    server.set_route("/feed", test::Route{200, "[1, 2]"});
    EXPECT_TRUE(fetch_messages(fetch, settings.messages_url).empty());
    // An error status or a body that is not JSON raises MessageFetchError, unlike the well-formed
    // array above, which gives an empty list.
    for (const test::Route& bad : {test::Route{503, "asleep"}, test::Route{200, "<html>"}}) {
        server.set_route("/feed", bad);
        EXPECT_THROW(fetch_messages(fetch, settings.messages_url), MessageFetchError);
    }
}

}  // namespace
}  // namespace vf
