/*
 * Tests the download side of the updater against the local HTTPS server. It covers parsing and
 * host checks of manifest package entries, the six-line signed statement and sanitising of file
 * names. It also covers download() itself: progress, reuse of an already verified file, size and
 * checksum limits, failed responses, cancellation and path escapes. The Updater fixture serves a
 * body on a route, builds a package signed for it and fetches into a temporary updates folder. A
 * second block runs the packaging script through the shell and checks that its output verifies.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>

#include "support/test_support.h"
#include "update_fixture.h"
#include "updates/update_download.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::Route;
using test::write_file;

// Each test gets its own server, key and settings from UpdateFixture, and its own folder from tmp.
class Updater : public test::UpdateFixture {
protected:
    fs::path dest() const { return fs::path(tmp.path().toStdString()) / "updates"; }

    // Serves the body at the path and answers a package signed for it.
    UpdatePackage serve(const QString& path, const QByteArray& body, Route route = {}) {
        // Sets the body before registering, so a route passed in with an empty body still serves
        // the signed bytes.
        route.body = body;
        server.set_route(path, route);
        // The entry goes through parse_package, so fixture packages pass the same checks as
        // manifest entries.
        return package_of(signed_entry(body, path, "1.3.0"));
    }

    // The 5-second time-out bounds the Hold cases.
    fs::path fetch(const UpdatePackage& p, std::vector<std::int64_t>* progress = nullptr,
                   CancelFn cancelled = {}, double timeout_s = 5.0) {
        return download(
            p, dest(),
            [progress](std::int64_t done, std::int64_t total) {
                // Every progress report must carry a known, positive total.
                EXPECT_GT(total, 0);
                if (progress) progress->push_back(done);
            },
            cancelled, https_opener(settings.tls), timeout_s);
    }

    std::vector<fs::path> files_left() const {
        std::vector<fs::path> out;
        if (!fs::exists(dest())) return out;
        for (const auto& e : fs::directory_iterator(dest())) out.push_back(e.path().filename());
        return out;
    }

    void expect_failure(const UpdatePackage& p, const std::string& message) {
        try {
            fetch(p);
            ADD_FAILURE() << "download succeeded";
        } catch (const UpdateCancelled&) {
            ADD_FAILURE() << "cancelled";
        } catch (const UpdateError& e) {
            // rfind(message, 0) == 0 checks that the error starts with the message, allowing
            // detail after prefixes such as "download failed: ".
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
        // front() is evaluated only when the check fails, that is when the list is non-empty.
        EXPECT_TRUE(files_left().empty()) << files_left().front();
    }

    QTemporaryDir tmp;
};

// Under JSON merge-patch rules a patch key replaces the same key in value, and a null removes it,
// so {"url": null} drops url.
WebJson patched(WebJson value, const WebJson& patch) {
    value.merge_patch(patch);
    return value;
}

// Deterministic bytes that are not all alike; for example, i = 7 gives 917 + 1 = 918, stored as
// 150.
QByteArray payload(int size) {
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return out;
}

// Hex fields are lowercased, a numeric string size such as "10" is accepted, and host case is
// matched without rewriting the URL. Refused inputs include plain http, other hosts, subdomains,
// suffix and userinfo tricks, and an empty host. Short digests, zero, negative, fractional or
// non-numeric sizes, null fields, a missing signature and a non-object are refused too.
TEST_F(Updater, PackageEntriesAreCheckedBeforeAnythingElse) {
    const std::vector<std::string> hosts = {"velnor.works"};
    const WebJson good = {{"url", "https://velnor.works/dl/a.dmg"},
                          {"sha256", std::string(64, 'A')},
                          {"size", 10},
                          {"signature", "ABCD"}};
    const auto parsed = parse_package(good, hosts);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sha256, std::string(64, 'a'));
    EXPECT_EQ(parsed->signature, "abcd");
    EXPECT_EQ(parse_package(patched(good, {{"size", "10"}}), hosts)->size, 10);
    EXPECT_EQ(parse_package(patched(good, {{"url", "https://VELNOR.works/a"}}), hosts)->url,
              "https://VELNOR.works/a");
    const WebJson refused[] = {
        {{"url", "http://velnor.works/dl/a.dmg"}},
        {{"url", "https://evil.example/dl/a.dmg"}},
        {{"url", "https://download.velnor.works/a.dmg"}},
        {{"url", "https://velnor.works.evil.example/a.dmg"}},
        {{"url", "https://velnor.works@evil.example/a.dmg"}},
        {{"url", "https:///a.dmg"}},
        {{"sha256", std::string(63, 'a')}},
        {{"size", 0}},
        {{"size", -5}},
        {{"size", 1.5}},
        {{"size", "ten"}},
        {{"url", nullptr}},
        {{"signature", nullptr}},
    };
    for (const WebJson& patch : refused) {
        EXPECT_FALSE(parse_package(patched(good, patch), hosts)) << patch.dump();
    }
    WebJson missing = good;
    missing.erase("signature");
    EXPECT_FALSE(parse_package(missing, hosts));
    EXPECT_FALSE(parse_package(WebJson::array(), hosts));
}

// The lines are tag, version, platform key, sha256, size and url, joined by newlines with none
// after the last.
TEST_F(Updater, SignedMessageIsSixLinesWithoutTrailingNewline) {
    UpdatePackage p{"https://velnor.works/a.exe", std::string(64, 'b'), 1234, "00"};
    EXPECT_EQ(
        signed_message("1.3.0", "windows", p, "TAG"),
        "TAG\n1.3.0\nwindows\n" + std::string(64, 'b') + "\n1234\nhttps://velnor.works/a.exe");
}

// An empty last segment falls back to update.bin, and encoded %2F separators and ".." keep only
// the last part. Encoded backslashes become underscores, query strings are ignored, device names
// get a leading underscore and control characters become underscores.
TEST_F(Updater, FileNamesNeverLeaveTheUpdateFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/dl/VelnorFenzo-1.3.0.dmg", "VelnorFenzo-1.3.0.dmg"},
        {"https://h/dl/", "update.bin"},
        {"https://h", "update.bin"},
        {"https://h/../../x", "x"},
        {"https://h/a/..%2F..%2Fx", "x"},
        {"https://h/a/..", "update.bin"},
        {"https://h/a/%2E%2E", "update.bin"},
        {"https://h/a/..%5C..%5Cx", ".._.._x"},
        {"https://h/a/b.exe?x=/../../y", "b.exe"},
        {"https://h/a/NUL.exe", "_NUL.exe"},
        {"https://h/a/...", "update.bin"},
        {"https://h/a/setup%0A.exe", "setup_.exe"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(package_file_name(url), name) << url;
}

// Names that are harmless on Linux but a device, another file or an error on Windows.
TEST_F(Updater, FileNamesArePortableToEverySystem) {
    // Reserved device names are matched on the part before the first dot and gain a leading
    // underscore, while COM0, COM10 and CONSOLE are left alone. Trailing dots and spaces are
    // trimmed, and names left empty become update.bin. Control characters, NUL and the characters
    // Windows forbids become underscores; other UTF-8 text is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"VelnorFenzo Setup 1.3.exe", "VelnorFenzo Setup 1.3.exe"},
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"Aux.tar.gz", "_Aux.tar.gz"},
        {"NUL .exe", "_NUL .exe"},
        {"prn", "_prn"},
        {"COM1.msi", "_COM1.msi"},
        {"lpt9", "_lpt9"},
        {"COM\xC2\xB9.exe", "_COM\xC2\xB9.exe"},
        {"COM0", "COM0"},
        {"COM10.exe", "COM10.exe"},
        {"CONSOLE.exe", "CONSOLE.exe"},
        {"setup.exe.", "setup.exe"},
        {"setup.exe . .", "setup.exe"},
        {"...", "update.bin"},
        {".", "update.bin"},
        {"", "update.bin"},
        {" ", "update.bin"},
        {"a\nb\r\tc\x7f.exe", "a_b__c_.exe"},
        {std::string("a\0b", 3), "a_b"},
        {"a<b>c:d\"e|f?g*h\\i/j", "a_b_c_d_e_f_g_h_i_j"},
        {"Velnor Fenzo ✨.dmg", "Velnor Fenzo ✨.dmg"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(portable_file_name(name), expected) << name;
    }
}

// 700,000 bytes arrive over several reports. Progress must never decrease and must end at the full
// size. The request must carry the updater user agent, checked case-insensitively, and only the
// final file may remain in the folder.
TEST_F(Updater, DownloadsVerifiesAndReportsProgress) {
    const QByteArray body = payload(700'000);
    const UpdatePackage p = serve("/dl/VelnorFenzo.dmg", body);
    std::vector<std::int64_t> progress;
    const fs::path path = fetch(p, &progress);
    EXPECT_EQ(path, dest() / "VelnorFenzo.dmg");
    EXPECT_EQ(read_file(path), body.toStdString());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), body.size());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(server.last_request_head().toLower().contains("user-agent: velnorfenzo-updater"));
    EXPECT_EQ(files_left(), std::vector<fs::path>{"VelnorFenzo.dmg"});
}

// A file already in place whose digest matches is returned without a request, with one progress
// report of the full size. A changed file causes exactly one new request and is overwritten.
TEST_F(Updater, SecondDownloadOfAVerifiedFileMakesNoRequest) {
    const QByteArray body = payload(300'000);
    const UpdatePackage p = serve("/dl/a.dmg", body);
    fetch(p);
    ASSERT_EQ(server.requests("/dl/a.dmg"), 1);
    std::vector<std::int64_t> progress;
    EXPECT_EQ(fetch(p, &progress), dest() / "a.dmg");
    EXPECT_EQ(server.requests("/dl/a.dmg"), 1);
    EXPECT_EQ(progress, std::vector<std::int64_t>{body.size()});
    // A file that no longer matches is fetched again and replaced.
    write_file(dest() / "a.dmg", "tampered");
    fetch(p);
    EXPECT_EQ(server.requests("/dl/a.dmg"), 2);
    EXPECT_EQ(read_file(dest() / "a.dmg"), body.toStdString());
}

// Content-Length is set 100 above the body, so the announced length does not stop the client. The
// extra '!' pushes the received bytes past the signed size of 200,000.
TEST_F(Updater, OneByteMoreThanAnnouncedFailsAtThatByte) {
    const QByteArray body = payload(200'000);
    UpdatePackage p = serve("/dl/a.dmg", body);
    // The server sends one extra byte and then holds the connection open: only a check
    // at that byte (not at the end of the body) can end the download before the time-out.
    server.set_route("/dl/a.dmg", Route{200, body + "!", Route::Mode::Hold, {}, body.size() + 100});
    expect_failure(p, "download is larger than announced");
}

TEST_F(Updater, BadBodiesAreRemoved) {
    const QByteArray body = payload(100'000);
    const UpdatePackage p = serve("/dl/a.dmg", body);
    struct Case {
        const char* what;
        Route route;
        const char* message;
    };
    QByteArray wrong = body;
    wrong[5000] = static_cast<char>(wrong[5000] ^ 1);
    const Case cases[] = {
        {"right size, wrong SHA-256", Route{200, wrong},
         "downloaded file does not match the signed checksum"},
        {"shorter", Route{200, body.left(99'999)},
         "downloaded file does not match the signed checksum"},
        {"not found", Route{404, "<html>gone</html>"}, "download failed: "},
        {"stalls", Route{200, body.left(1000), Route::Mode::Hold, {}, body.size()},
         "download failed: "},
        {"redirect to another host",
         Route{302, "", Route::Mode::Complete,
               QByteArray::fromStdString("https://localhost:" + std::to_string(server.port()) +
                                         "/dl/other.dmg")},
         "download failed: "},
    };
    server.set_route("/dl/other.dmg", Route{200, body});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.set_route("/dl/a.dmg", c.route);
        expect_failure(p, c.message);
    }
    EXPECT_EQ(server.requests("/dl/other.dmg"), 0);
}

// Trickle sends 16 KiB every 10 ms, giving the cancel check room between pieces. Cancelling once
// two reports have arrived must throw UpdateCancelled, stop reports at exactly two and remove the
// partial file.
TEST_F(Updater, CancellingMidDownloadLeavesNothing) {
    const QByteArray body = payload(2'000'000);
    const UpdatePackage p = serve("/dl/a.dmg", body, Route{200, {}, Route::Mode::Trickle});
    std::vector<std::int64_t> progress;
    EXPECT_THROW(fetch(p, &progress, [&] { return progress.size() >= 2; }), UpdateCancelled);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_LT(progress.back(), body.size());
    EXPECT_TRUE(files_left().empty());
}

// Both an encoded ../ escape and an empty last segment must land directly inside dest(). The file
// is removed so the second path starts from an empty folder.
TEST_F(Updater, UrlPathsCannotWriteOutsideTheUpdateFolder) {
    const QByteArray body = payload(1000);
    for (const QString& path : {QString("/a/..%2F..%2Fescape.bin"), QString("/dl/")}) {
        SCOPED_TRACE(path.toStdString());
        const UpdatePackage p = serve(path, body);
        const fs::path got = fetch(p);
        EXPECT_EQ(got.parent_path(), dest());
        EXPECT_FALSE(fs::exists(fs::path(tmp.path().toStdString()) / "escape.bin"));
        fs::remove(got);
    }
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// Runs a shell command and answers its standard output.
std::string output_of(const std::string& command) {
    // Returns whatever was read, or empty if popen fails; the exit status from pclose is ignored.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Generates a key with openssl, signs a 5000-byte file with scripts/sign-update-package and parses
// the JSON it prints. The entry must match the file's size and digest. It must verify for the
// signed platform only, and only with this key; the default key must reject it.
TEST(SigningScript, EntriesItWritesVerifyWithTheBuiltInTag) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    const std::string key = (dir / "maker.pem").string();
    ASSERT_TRUE(test::run_command("openssl genpkey -algorithm ed25519 -out '" + key + "'"));
    write_file(dir / "setup.exe", std::string(5000, 'x'));
    UpdateSettings settings = UpdateSettings::defaults();
    // The DER public key for Ed25519 ends in the 32 raw key bytes, which od and tr turn into 64
    // hex digits.
    settings.public_key_hex = output_of("openssl pkey -in '" + key +
                                        "' -pubout -outform DER | tail -c 32 | od -An -v -tx1 | "
                                        "tr -d ' \\n'");
    ASSERT_EQ(settings.public_key_hex.size(), 64u);
    const std::string script = (test::source_dir() / "scripts/sign-update-package").string();
    // The URL uses the default settings' first allowed host so that parse_package accepts it.
    const std::string url = "https://" + settings.allowed_hosts.front() + "/dl/setup.exe";
    const WebJson entry =
        WebJson::parse(output_of("'" + script + "' '" + key + "' 1.3.0 windows '" +
                                 (dir / "setup.exe").string() + "' " + url));
    const std::optional<UpdatePackage> package = parse_package(entry, settings.allowed_hosts);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->size, 5000);
    EXPECT_EQ(package->sha256, sha256_hex(std::string(5000, 'x')));
    EXPECT_TRUE(is_signed("1.3.0", "windows", *package, settings));
    EXPECT_FALSE(is_signed("1.3.0", "mac", *package, settings));
    EXPECT_FALSE(is_signed("1.3.0", "windows", *package, UpdateSettings::defaults()));
}

}  // namespace
}  // namespace vf
