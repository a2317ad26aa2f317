/*
 * Tests version parsing and comparison, the platform key, and check_for_update. check_for_update
 * reads a manifest through a JsonFetch, picks the page and signed package for one platform, and
 * logs the outcome. When the JsonFetch is empty, it makes a real HTTPS request to the fixture's
 * server, so those tests drive the route table with set_route. Tests that check log text hold a
 * LogCapture for as long as the logging they inspect lasts.
 */
#include "updates/version_check.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "update_fixture.h"
#include "utils/log.h"

namespace vf {
namespace {

using test::Route;

// The expectations require reading to start after leading blanks and one optional v, and to stop
// at the first part that is not digits. So "1..2" gives {1} because the empty part ends it, "vv1"
// gives {} because only one v is skipped, and "-1.0" gives {}.
TEST(VersionParsing, ReadsLeadingNumbersOnly) {
    const std::pair<const char*, std::vector<long long>> cases[] = {
        {"1.2.0", {1, 2, 0}}, {"1.10.2-beta", {1, 10, 2}},
        {"  v2", {2}},        {"v1.3.0-rc1", {1, 3, 0}},
        {"1..2", {1}},        {"1.", {1}},
        {"beta", {}},         {"", {}},
        {"vv1", {}},          {"-1.0", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_version(text), expected) << text;
}

// The shorter list counts as padded with zeros, so "1.2" equals "1.2.0" and is not newer. "2"
// beats "1.99" because 2 > 1 in the first part. Suffixes are ignored, so "1.2.0-beta" equals
// "1.2.0", and unreadable text is never newer.
TEST(VersionParsing, NewerComparesPaddedNumbers) {
    struct Case {
        const char* latest;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.1", "1.2.0", true},       {"1.2.0", "1.2.0", false},   {"1.2", "1.2.0", false},
        {"1.1.9", "1.2.0", false},      {"1.10.0", "1.9.9", true},   {"v1.3.0-rc1", "1.2.0", true},
        {"1.2.0-beta", "1.2.0", false}, {"garbage", "1.2.0", false}, {"2", "1.99", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_newer(c.latest, c.current), c.newer) << c.latest;
    // The one-argument form compares against APP_VERSION, and an equal version is not newer.
    EXPECT_FALSE(is_newer(APP_VERSION));
}

// Any name other than "windows" maps to "mac", as "linux" shows.
TEST(VersionParsing, PlatformKey) {
    EXPECT_EQ(platform_key("windows"), "windows");
    EXPECT_EQ(platform_key("mac"), "mac");
    EXPECT_EQ(platform_key("linux"), "mac");
}

// Captures what the checks log to "velnor-fenzo.updates".
class LogCapture {
public:
    // The "[%l] %v" pattern prefixes each message with its level, so tests can search for
    // "[warning] …" or "[info] …". The sink is added to the root sink so that messages from the
    // named update logger reach it.
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
        sink_->set_pattern("[%l] %v");
        root_log_sink()->add_sink(sink_);
    }
    // Detaching in the destructor stops the root sink from writing into out_ after it is
    // destroyed.
    ~LogCapture() { root_log_sink()->remove_sink(sink_); }
    std::string text() const { return out_.str(); }

private:
    // Declared before sink_ so the stream already exists when the sink is built with a reference
    // to it, and is destroyed after the sink.
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

class VersionCheck : public test::UpdateFixture {
protected:
    // Runs a check as version 1.2.0 against a fixed manifest. The fetch lambda also asserts that
    // the only address requested is settings.manifest_url, and it ignores the timeout argument.
    std::optional<UpdateInfo> check(const WebJson& manifest, const std::string& platform = "mac") {
        JsonFetch fetch = [&](const std::string& url, double) {
            EXPECT_EQ(url, settings.manifest_url);
            return manifest;
        };
        return check_for_update(settings, "1.2.0", fetch, platform);
    }
};

// The notes come back trimmed, the page comes from the "mac" key, and the size of 9 is the one
// signed_entry records.
TEST_F(VersionCheck, NewerReleaseWithSignedPackage) {
    const WebJson entry = signed_entry("installer", "/dl/VelnorFenzo-1.3.0.dmg", "1.3.0");
    const WebJson manifest = {{"version", "1.3.0"},
                              {"notes", "  Faster export.\n"},
                              {"mac", "https://127.0.0.1/mac-1.3.html"},
                              {"packages", {{"mac", entry}}}};
    const auto info = check(manifest);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, "1.3.0");
    EXPECT_EQ(info->url, "https://127.0.0.1/mac-1.3.html");
    EXPECT_EQ(info->notes, "Faster export.");
    ASSERT_TRUE(info->package);
    EXPECT_EQ(info->package->size, 9);
    // The Windows build takes its own entry and page; there is none here.
    const auto windows = check(manifest, "windows");
    ASSERT_TRUE(windows);
    EXPECT_FALSE(windows->package);
    EXPECT_EQ(windows->url, "https://127.0.0.1/win.html");
}

// Each value is equal to 1.2.0 once padded or stripped of its suffix, older, null or unreadable,
// so none of them offers an update. Null and "soon" are logged with "?" as the latest version.
TEST_F(VersionCheck, NothingFoundForEqualOlderOrUnreadableVersions) {
    LogCapture log;
    for (const WebJson& version : {WebJson("1.2.0"), WebJson("1.2"), WebJson("1.1.9"),
                                   WebJson("1.2.0-beta"), WebJson(nullptr), WebJson("soon")}) {
        EXPECT_FALSE(check({{"version", version}})) << version.dump();
    }
    EXPECT_NE(log.text().find("Up to date (1.2.0; latest 1.2)"), std::string::npos);
    EXPECT_NE(log.text().find("Up to date (1.2.0; latest ?)"), std::string::npos);
    // A manifest that is not an object finds nothing, even when it holds a newer version.
    EXPECT_FALSE(check(WebJson::array({"1.3.0"})));
    EXPECT_FALSE(check(WebJson("1.3.0")));
}

// A numeric version is turned into text, and a version string is returned as written, keeping its
// prefix and suffix.
TEST_F(VersionCheck, VersionGivenAsNumberAndSuffixedVersions) {
    EXPECT_EQ(check({{"version", 2}})->version, "2");
    EXPECT_EQ(check({{"version", "v1.3.0-rc1"}})->version, "v1.3.0-rc1");
}

TEST_F(VersionCheck, PagesOffTheAllowedHostsFallBackToTheDefault) {
    LogCapture log;
    for (const WebJson& page :
         {WebJson("http://127.0.0.1/mac.html"), WebJson(5), WebJson("ftp://x"),
          WebJson("file:///C:/Windows/System32/calc.exe"), WebJson("https://evil.test/mac.html"),
          WebJson("https://127.0.0.1.evil.test/"), WebJson("https://127.0.0.1@evil.test/"),
          WebJson("https://user@127.0.0.1/"), WebJson("https://127.0.0.1./")}) {
        EXPECT_EQ(check({{"version", "1.3.0"}, {"mac", page}})->url, "https://127.0.0.1/mac.html")
            << page.dump();
    }
    EXPECT_NE(log.text().find("[warning] Refused the download page https://evil.test/mac.html"),
              std::string::npos);
    // A different path on the allowed host is kept.
    EXPECT_EQ(check({{"version", "1.3.0"}, {"mac", "https://127.0.0.1/other.html"}})->url,
              "https://127.0.0.1/other.html");
}

// Each case spoils one part of a signed entry. The update is still offered, but the package is
// dropped with a warning.
TEST_F(VersionCheck, PackagesThatDoNotVerifyAreDroppedButTheOfferStays) {
    LogCapture log;
    struct Case {
        const char* what;
        std::function<void(WebJson&)> spoil;
    };
    const Case cases[] = {
        {"signed for a suffixed version",
         [&](WebJson& e) { e = signed_entry("x", "/a.dmg", "1.3.0-beta"); }},
        {"signed for the other platform",
         [&](WebJson& e) { e = signed_entry("x", "/a.dmg", "1.3.0", "windows"); }},
        {"size changed after signing", [](WebJson& e) { e["size"] = 2; }},
        {"hash changed after signing", [](WebJson& e) { e["sha256"] = std::string(64, 'a'); }},
        {"signature not hex", [](WebJson& e) { e["signature"] = "zz"; }},
        {"signed by another key",
         [&](WebJson& e) {
             // The same message is signed with a different key, so only the key differs from a
             // valid entry.
             test::TestSigner other;
             UpdatePackage p = package_of(e);
             e["signature"] =
                 encode_hex(other.sign(signed_message("1.3.0", "mac", p, settings.signed_tag)));
         }},
    };
    for (const Case& c : cases) {
        WebJson entry = signed_entry("x", "/a.dmg", "1.3.0");
        c.spoil(entry);
        const auto info = check({{"version", "1.3.0"}, {"packages", {{"mac", entry}}}});
        ASSERT_TRUE(info) << c.what;
        EXPECT_FALSE(info->package) << c.what;
    }
    EXPECT_NE(
        log.text().find("[warning] Update package for mac 1.3.0 has a bad signature; ignoring it"),
        std::string::npos);
}

// An empty JsonFetch makes check_for_update fetch from the fixture server over HTTPS. The request
// head is lowercased before the headers are searched.
TEST_F(VersionCheck, RealHttpsManifestIsFetchedWithTheProgramsHeaders) {
    const WebJson entry = signed_entry("installer", "/dl/a.dmg", "1.4.0");
    const WebJson manifest = {{"version", "1.4.0"}, {"packages", {{"mac", entry}}}};
    server.set_route("/manifest.json", Route{200, QByteArray::fromStdString(manifest.dump())});
    const auto info = check_for_update(settings, "1.2.0", {}, "mac");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->package);
    const QByteArray head = server.last_request_head().toLower();
    EXPECT_TRUE(head.contains("user-agent: velnorfenzo/1.2.0"));
    EXPECT_TRUE(head.contains("cache-control: no-cache"));
}

// Each route must make the check return nothing and log an info line starting "Update check
// skipped: ". The cases cover a non-JSON body, error statuses whose body is valid JSON, a
// byte-order mark, invalid UTF-8, a 50 MB body and a redirect to another host name.
TEST_F(VersionCheck, BadAnswersFindNothingAndLogTheSkip) {
    struct Case {
        const char* what;
        Route route;
    };
    const QByteArray good = R"({"version": "9.0.0"})";
    const Case cases[] = {
        {"HTML page", Route{200, "<!DOCTYPE html><html><body>Bad gateway</body></html>"}},
        {"HTTP error with JSON body", Route{500, good}},
        {"not found", Route{404, good}},
        {"byte-order mark", Route{200, "\xEF\xBB\xBF" + good}},
        {"not UTF-8", Route{200, "{\"version\": \"9.0.0\", \"notes\": \"\xff\xfe\"}"}},
        {"50 MB", Route{200, "{\"version\": \"9.0.0\", \"notes\": \"" +
                                 QByteArray(50'000'000, 'a') + "\"}"}},
        {"redirect to another host",
         Route{302, "", Route::Mode::Complete,
               QByteArray::fromStdString("https://localhost:" + std::to_string(server.port()) +
                                         "/manifest2.json")}},
    };
    // Serving a valid manifest here means that following the cross-host redirect would have
    // produced an offer.
    server.set_route("/manifest2.json", Route{200, good});
    for (const Case& c : cases) {
        LogCapture log;
        server.set_route("/manifest.json", c.route);
        EXPECT_FALSE(check_for_update(settings, "1.2.0", {}, "mac")) << c.what;
        EXPECT_NE(log.text().find("[info] Update check skipped: "), std::string::npos) << c.what;
    }
    // The cross-host redirect named localhost rather than the fixture host, and this count
    // confirms it was never followed.
    EXPECT_EQ(server.requests("/manifest2.json"), 0);
    // A redirect on the same host is followed.
    server.set_route("/manifest.json", Route{302, "", Route::Mode::Complete, "/manifest2.json"});
    EXPECT_TRUE(check_for_update(settings, "1.2.0", {}, "mac"));
}

// A Silent route never answers, and the fetch here passes a 0.5 second timeout to http_get_json so
// the test ends quickly.
TEST_F(VersionCheck, ServerThatNeverAnswersTimesOut) {
    server.set_route("/manifest.json", Route{200, "", Route::Mode::Silent});
    LogCapture log;
    const JsonFetch quick = [&](const std::string& url, double) {
        return http_get_json(url, 0.5, https_opener(settings.tls));
    };
    EXPECT_FALSE(check_for_update(settings, "1.2.0", quick, "mac"));
    EXPECT_NE(log.text().find("Update check skipped"), std::string::npos);
    // Part of a body followed by silence fails the same way.
    server.set_route("/manifest.json",
                     Route{200, "{\"version\": \"9", Route::Mode::Hold, {}, 1000});
    // A Hold route sends part of a body and then stops, and this reaches http_get_json directly to
    // show that it throws HttpError.
    EXPECT_THROW(http_get_json(settings.manifest_url, 0.5, https_opener(settings.tls)), HttpError);
}

// The default system configuration does not trust the test server's certificate, so the same
// manifest is found only with the fixture's TLS settings.
TEST_F(VersionCheck, CertificateTrustedOnlyThroughTheGivenTlsConfiguration) {
    server.set_route("/manifest.json", Route{200, R"({"version": "9.0.0"})"});
    UpdateSettings system_trust = settings;
    system_trust.tls = QSslConfiguration::defaultConfiguration();
    EXPECT_FALSE(check_for_update(system_trust, "1.2.0", {}, "mac"));
    EXPECT_TRUE(check_for_update(settings, "1.2.0", {}, "mac"));
}

// An empty environment value keeps the built-in address, and a non-empty one replaces it. The
// variable is unset at the end so later tests see the defaults.
TEST(UpdateSettingsDefaults, EnvironmentReplacesTheManifestAddress) {
    ::unsetenv(UPDATE_URL_ENV);
    const UpdateSettings plain = UpdateSettings::defaults();
    EXPECT_EQ(plain.manifest_url.rfind("https://", 0), 0u);
    EXPECT_NE(plain.manifest_url.find("/indir/fenzo-surum.json"), std::string::npos);
    // The built-in public key must decode to 32 bytes.
    EXPECT_EQ(decode_hex(plain.public_key_hex)->size(), 32u);
    EXPECT_NE(plain.messages_url.find("?action=mesajlar&product=fenzo"), std::string::npos);
    ::setenv(UPDATE_URL_ENV, "", 1);
    EXPECT_EQ(UpdateSettings::defaults().manifest_url, plain.manifest_url);
    ::setenv(UPDATE_URL_ENV, "https://127.0.0.1:1/m.json", 1);
    EXPECT_EQ(UpdateSettings::defaults().manifest_url, "https://127.0.0.1:1/m.json");
    ::unsetenv(UPDATE_URL_ENV);
}

}  // namespace
}  // namespace vf
