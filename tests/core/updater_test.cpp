/*
 * Exercises the updater against a local HTTPS server from UpdateFixture: validation of package
 * entries, the text that is signed, the file name chosen for a download, and download with its
 * progress, size, checksum, redirect and cancel handling. In the Updater fixture, serve registers
 * a body at a path and returns a package signed for it, fetch downloads into a temporary updates
 * folder, and expect_failure checks the error prefix and that no file is left. Install tests cover
 * Windows through a recording launcher, macOS through a generated bash script run against stub
 * tools, and the signing script through a real ed25519 key.
 */
#include "core/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>

#include "support/test_support.h"
#include "update_fixture.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::Route;
using test::write_file;

// Adds a temporary destination and download helpers to the base fixture, whose server, settings,
// signed_entry, package_of and https_opener these helpers use.
class Updater : public test::UpdateFixture {
protected:
    fs::path dest() const { return fs::path(tmp.path().toStdString()) / "updates"; }

    // Serves the body at the path and answers a package signed for it.
    UpdatePackage serve(const QString& path, const QByteArray& body, Route route = {}) {
        route.body = body;
        server.set_route(path, route);
        // The entry is signed for version 1.3.0 over this exact body and path.
        return package_of(signed_entry(body, path, "1.3.0"));
    }

    fs::path fetch(const UpdatePackage& p, std::vector<std::int64_t>* progress = nullptr,
                   CancelFn cancelled = {}, double timeout_s = 5.0) {
        return download(
            p, dest(),
            [progress](std::int64_t done, std::int64_t total) {
                // Every progress report must carry a positive total; done values are kept only
                // when a vector is passed.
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
            // rfind with position 0 is a prefix test: the message only has to start with the
            // expected text.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
        // googletest builds the streamed message only on failure, so front() is called only when
        // the list is non-empty.
        EXPECT_TRUE(files_left().empty()) << files_left().front();
    }

    QTemporaryDir tmp;
};

// merge_patch replaces keys present in the patch and deletes keys whose patch value is null, so
// {"url", nullptr} yields an entry with no url.
WebJson patched(WebJson value, const WebJson& patch) {
    value.merge_patch(patch);
    return value;
}

QByteArray payload(int size) {
    QByteArray out(size, '\0');
    // Deterministic bytes with no short repeat; for i = 7, (917 + 1) & 0xff = 150.
    for (int i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return out;
}

TEST_F(Updater, PackageEntriesAreCheckedBeforeAnythingElse) {
    const std::vector<std::string> hosts = {"velnor.works"};
    const WebJson good = {{"url", "https://velnor.works/dl/a.dmg"},
                          {"sha256", std::string(64, 'A')},
                          {"size", 10},
                          {"signature", "ABCD"}};
    // Parsing lower-cases the hex of both the checksum and the signature.
    const auto parsed = parse_package(good, hosts);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sha256, std::string(64, 'a'));
    EXPECT_EQ(parsed->signature, "abcd");
    EXPECT_EQ(parse_package(patched(good, {{"size", "10"}}), hosts)->size, 10);
    // Hosts match without regard to case, and the URL is kept as written.
    EXPECT_EQ(parse_package(patched(good, {{"url", "https://VELNOR.works/a"}}), hosts)->url,
              "https://VELNOR.works/a");
    // Refused: plain http, another host, a subdomain, a host merely starting with the allowed one,
    // user-info before another host, an empty host, a 63-character checksum, a zero, negative,
    // fractional or non-numeric size, and a removed url or signature.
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

TEST_F(Updater, SignedMessageIsSixLinesWithoutTrailingNewline) {
    UpdatePackage p{"https://velnor.works/a.exe", std::string(64, 'b'), 1234, "00"};
    // Tag, version, platform, checksum, size and URL, joined by newlines with none after the last.
    EXPECT_EQ(
        signed_message("1.3.0", "windows", p, "TAG"),
        "TAG\n1.3.0\nwindows\n" + std::string(64, 'b') + "\n1234\nhttps://velnor.works/a.exe");
}

TEST_F(Updater, FileNamesNeverLeaveTheUpdateFolder) {
    // The cases pin the name to the last path segment after percent-decoding, with the query
    // dropped; an empty or dot-dot segment, or one holding a decoded backslash, gives update.bin.
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/dl/VelnorFenzo-1.3.0.dmg", "VelnorFenzo-1.3.0.dmg"},
        {"https://h/dl/", "update.bin"},
        {"https://h", "update.bin"},
        {"https://h/../../x", "x"},
        {"https://h/a/..%2F..%2Fx", "x"},
        {"https://h/a/..", "update.bin"},
        {"https://h/a/%2E%2E", "update.bin"},
        {"https://h/a/..%5C..%5Cx", "update.bin"},
        {"https://h/a/b.exe?x=/../../y", "b.exe"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(package_file_name(url), name) << url;
}

TEST_F(Updater, DownloadsVerifiesAndReportsProgress) {
    const QByteArray body = payload(700'000);
    const UpdatePackage p = serve("/dl/VelnorFenzo.dmg", body);
    std::vector<std::int64_t> progress;
    const fs::path path = fetch(p, &progress);
    EXPECT_EQ(path, dest() / "VelnorFenzo.dmg");
    EXPECT_EQ(read_file(path), body.toStdString());
    ASSERT_FALSE(progress.empty());
    // The last report equals the full size, and reports never go down.
    EXPECT_EQ(progress.back(), body.size());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Header names are case-insensitive, so the head is lower-cased before the search.
    EXPECT_TRUE(server.last_request_head().toLower().contains("user-agent: velnorfenzo-updater"));
    // Only the final file is left in the folder.
    EXPECT_EQ(files_left(), std::vector<fs::path>{"VelnorFenzo.dmg"});
}

TEST_F(Updater, SecondDownloadOfAVerifiedFileMakesNoRequest) {
    const QByteArray body = payload(300'000);
    const UpdatePackage p = serve("/dl/a.dmg", body);
    fetch(p);
    ASSERT_EQ(server.requests("/dl/a.dmg"), 1);
    std::vector<std::int64_t> progress;
    // The existing file already matches the signed checksum, so no request is made and progress
    // reports the whole size once.
    EXPECT_EQ(fetch(p, &progress), dest() / "a.dmg");
    EXPECT_EQ(server.requests("/dl/a.dmg"), 1);
    EXPECT_EQ(progress, std::vector<std::int64_t>{body.size()});
    // A file that no longer matches is fetched again and replaced.
    write_file(dest() / "a.dmg", "tampered");
    fetch(p);
    EXPECT_EQ(server.requests("/dl/a.dmg"), 2);
    EXPECT_EQ(read_file(dest() / "a.dmg"), body.toStdString());
}

TEST_F(Updater, OneByteMoreThanAnnouncedFailsAtThatByte) {
    const QByteArray body = payload(200'000);
    UpdatePackage p = serve("/dl/a.dmg", body);
    // The server sends one extra byte and then holds the connection open: only a check
    // at that byte (not at the end of the body) can end the download before the time-out.
    server.set_route("/dl/a.dmg", Route{200, body + "!", Route::Mode::Hold, {}, body.size() + 100});
    // The error must start with this text and the partial file must be gone.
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
    // Flipping one bit keeps the size and changes the SHA-256.
    wrong[5000] = static_cast<char>(wrong[5000] ^ 1);
    // A body one byte short also surfaces as a checksum mismatch; a 404, a body that stops at 1000
    // bytes and holds the connection until the 5-second time-out, and a redirect all fail with the
    // same download-failed prefix.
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
    // The redirect target would serve the right body, so only refusing the redirect makes that
    // case fail; the last check shows it was never requested.
    server.set_route("/dl/other.dmg", Route{200, body});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.set_route("/dl/a.dmg", c.route);
        expect_failure(p, c.message);
    }
    EXPECT_EQ(server.requests("/dl/other.dmg"), 0);
}

TEST_F(Updater, CancellingMidDownloadLeavesNothing) {
    const QByteArray body = payload(2'000'000);
    // serve overwrites the route body, so this route only sets the trickle mode.
    const UpdatePackage p = serve("/dl/a.dmg", body, Route{200, {}, Route::Mode::Trickle});
    std::vector<std::int64_t> progress;
    // The cancel check answers true once two progress reports have arrived, so exactly two are
    // recorded, short of the full size, and the partial file is removed.
    EXPECT_THROW(fetch(p, &progress, [&] { return progress.size() >= 2; }), UpdateCancelled);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_LT(progress.back(), body.size());
    EXPECT_TRUE(files_left().empty());
}

TEST_F(Updater, UrlPathsCannotWriteOutsideTheUpdateFolder) {
    const QByteArray body = payload(1000);
    // An encoded traversal path and a path with an empty last segment, which is saved as
    // update.bin.
    for (const QString& path : {QString("/a/..%2F..%2Fescape.bin"), QString("/dl/")}) {
        SCOPED_TRACE(path.toStdString());
        const UpdatePackage p = serve(path, body);
        const fs::path got = fetch(p);
        EXPECT_EQ(got.parent_path(), dest());
        EXPECT_FALSE(fs::exists(fs::path(tmp.path().toStdString()) / "escape.bin"));
        fs::remove(got);
    }
}

// ---- installation -------------------------------------------------------------------

TEST(SelfUpdate, SupportedOnlyForInstalledBuildsOnWindowsAndWritableMacBundles) {
    test::ensure_gui_app();  // the executable's path comes from the application object
    QTemporaryDir tmp;
    const fs::path apps = fs::path(tmp.path().toStdString()) / "Applications";
    const fs::path exe = apps / "Velnor Fenzo.app/Contents/MacOS/Velnor Fenzo";
    write_file(exe, "");
    // Windows needs only the installed flag; macOS also needs the executable inside a .app bundle
    // whose folder is writable; linux is refused.
    EXPECT_TRUE(self_update_supported("windows", true, "C:/x.exe"));
    EXPECT_FALSE(self_update_supported("windows", false, "C:/x.exe"));
    EXPECT_TRUE(self_update_supported("mac", true, exe));
    EXPECT_FALSE(self_update_supported("mac", false, exe));
    EXPECT_FALSE(self_update_supported("mac", true, apps / "velnor-fenzo"));
    EXPECT_FALSE(self_update_supported("linux", true, exe));
    if (::geteuid() != 0) {  // root writes everywhere
        // Owner write is removed from Applications, then restored so the temporary folder can be
        // deleted.
        fs::permissions(apps, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(self_update_supported("mac", true, exe));
        fs::permissions(apps, fs::perms::owner_write, fs::perm_options::add);
    }
    EXPECT_EQ(mac_app_bundle("/Applications/Velnor Fenzo.app/Contents/MacOS/Velnor Fenzo"),
              fs::path("/Applications/Velnor Fenzo.app"));
    // For nested bundles the innermost .app that holds the executable is returned.
    EXPECT_EQ(mac_app_bundle("/A.app/B.app/Contents/MacOS/x"), fs::path("/A.app/B.app"));
    EXPECT_FALSE(mac_app_bundle("/opt/velnor/bin/velnor-fenzo"));
    // This test binary lives in a build tree.
    EXPECT_FALSE(is_packaged_build(current_executable()));
}

TEST(Install, WindowsStartsTheInstallerSilentlyAndDetached) {
    std::vector<LaunchRequest> launched;
    install("C:/Users/u/.velnor_fenzo/updates/setup.exe",
            InstallTarget{"windows", "C:/Program Files/Velnor Fenzo/velnor-fenzo.exe", 42, {}},
            [&](const LaunchRequest& r) { launched.push_back(r); });
    // The launcher is called once with the downloaded installer, WINDOWS_ARGS and the exact
    // creation flags.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].program, "C:/Users/u/.velnor_fenzo/updates/setup.exe");
    EXPECT_EQ(launched[0].arguments, WINDOWS_ARGS);
    EXPECT_EQ(launched[0].creation_flags, 520u);
    try {
        // An exception from the launcher is rethrown as UpdateError with a prefix.
        install("setup.exe", InstallTarget{"windows", "x.exe", 42, {}},
                [](const LaunchRequest&) { throw std::runtime_error("access denied"); });
        ADD_FAILURE();
    } catch (const UpdateError& e) {
        EXPECT_STREQ(e.what(), "could not start the installer: access denied");
    }
}

TEST(Install, OtherSystemsAndMissingBundlesAreRefused) {
    // Fails the test if called, so refusal must happen before any launch.
    const auto never = [](const LaunchRequest&) { ADD_FAILURE() << "launched"; };
    const std::pair<InstallTarget, const char*> cases[] = {
        {InstallTarget{"linux", "/usr/bin/velnor-fenzo", 1, {}}, "unsupported platform: linux"},
        {InstallTarget{"mac", "/usr/local/bin/velnor-fenzo", 1, {}},
         "not running from an app bundle"},
    };
    for (const auto& [target, message] : cases) {
        try {
            install("/tmp/x.dmg", target, never);
            ADD_FAILURE() << message;
        } catch (const UpdateError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

// A fake macOS: a bundle in a temporary Applications folder, a "disk image" folder and
// hdiutil, ditto, open and xattr replaced by scripts that act on plain folders.
class MacInstall : public ::testing::Test {
protected:
    // Builds an old bundle whose executable reads old, a disk image folder whose bundle reads new,
    // a placeholder .dmg, the logs folder and the tool stubs.
    void SetUp() override {
        root = fs::path(tmp.path().toStdString());
        app = root / "Applications" / "Velnor Fenzo.app";
        write_file(app / "Contents/MacOS/Velnor Fenzo", "old");
        write_file(root / "image/Velnor Fenzo.app/Contents/MacOS/Velnor Fenzo", "new");
        write_file(root / "updates/VelnorFenzo.dmg", "dmg");
        fs::create_directories(root / "logs");
        // Every stub appends its arguments to STUB_LOG. On attach, FAIL_ATTACH fails, EMPTY_IMAGE
        // succeeds without copying, and otherwise the image is copied into $6, the mount point in
        // a call such as attach -nobrowse -readonly -noautoopen -mountpoint dir.
        stub("hdiutil",
             "echo \"hdiutil $*\" >>\"$STUB_LOG\"\n"
             "if [ \"$1\" = attach ]; then\n"
             "  [ -n \"$FAIL_ATTACH\" ] && exit 1\n"
             "  [ -n \"$EMPTY_IMAGE\" ] && exit 0\n"
             "  cp -R \"$FAKE_IMAGE/.\" \"$6\"\n"
             "fi\n");
        // ditto copies its first argument to its second unless FAIL_DITTO is set.
        stub("ditto",
             "echo \"ditto $*\" >>\"$STUB_LOG\"\n[ -n \"$FAIL_DITTO\" ] && exit 1\ncp -R \"$1\" "
             "\"$2\"\n");
        stub("open", "echo \"open $*\" >>\"$STUB_LOG\"\n");
        stub("xattr", "echo \"xattr $*\" >>\"$STUB_LOG\"\n");
    }

    void stub(const std::string& name, const std::string& body) {
        const fs::path path = root / "bin" / name;
        write_file(path, "#!/bin/bash\n" + body);
        fs::permissions(path, fs::perms::owner_all);
    }

    // Installs through the real install() with a launcher that runs the script in the
    // foreground with the stubs first on PATH; answers bash's exit status.
    int run_install(const std::string& extra_env) {
        int status = -1;
        install(root / "updates/VelnorFenzo.dmg",
                InstallTarget{"mac", app / "Contents/MacOS/Velnor Fenzo", finished_pid(),
                              root / "logs"},
                [&](const LaunchRequest& r) {
                    ASSERT_EQ(r.program, "/bin/bash");
                    ASSERT_EQ(r.arguments.size(), 1u);
                    script = r.arguments[0];
                    EXPECT_TRUE(test::run_command("bash -n '" + script + "'"));
                    const std::string command = "PATH='" + (root / "bin").string() +
                                                "':$PATH STUB_LOG='" +
                                                (root / "stub.log").string() + "' FAKE_IMAGE='" +
                                                (root / "image").string() + "' " + extra_env +
                                                " /bin/bash '" + script + "'";
                    // The variables are set only for this bash run; std::system returns a wait
                    // status, from which WEXITSTATUS takes the exit code.
                    status = WEXITSTATUS(std::system(command.c_str()));
                });
        return status;
    }

    // The id of a process that has already ended, so the script does not wait.
    static std::int64_t finished_pid() {
        const pid_t child = ::fork();
        // The child exits at once and waitpid reaps it, so the returned id no longer names a
        // running process.
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }

    std::string log() const { return read_file(root / "logs/update.log"); }
    std::string calls() const {
        return fs::exists(root / "stub.log") ? read_file(root / "stub.log") : std::string();
    }

    QTemporaryDir tmp;
    fs::path root, app;
    std::string script;
};

TEST_F(MacInstall, ScriptSwapsTheBundleAndReopensIt) {
    EXPECT_EQ(run_install(""), 0);
    EXPECT_EQ(script, (root / "updates/install-update.sh").string());
    // The script is written beside the download with owner-only read, write and execute rights.
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(read_file(app / "Contents/MacOS/Velnor Fenzo"), "new");
    // Neither the hidden backup nor the staging bundle remains, and the .dmg is deleted.
    EXPECT_FALSE(fs::exists(root / "Applications/.Velnor Fenzo.old.app"));
    EXPECT_FALSE(fs::exists(root / "Applications/.Velnor Fenzo.update.app"));
    EXPECT_FALSE(fs::exists(root / "updates/VelnorFenzo.dmg"));
    EXPECT_NE(log().find("== update "), std::string::npos);
    EXPECT_NE(log().find("OK"), std::string::npos);
    const std::string c = calls();
    EXPECT_NE(
        c.find(
            "hdiutil attach -nobrowse -readonly -noautoopen -mountpoint /tmp/velnor-fenzo-update."),
        std::string::npos);
    // The installed bundle's quarantine attribute is cleared and the bundle is reopened.
    EXPECT_NE(c.find("xattr -dr com.apple.quarantine " + app.string()), std::string::npos);
    EXPECT_NE(c.find("open " + app.string()), std::string::npos);
}

TEST_F(MacInstall, FailuresKeepTheOldBundleAndReopenIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"FAIL_ATTACH=1", "FAILED: attach"},
        {"EMPTY_IMAGE=1", "FAILED: no app in dmg"},
        {"FAIL_DITTO=1", "FAILED: copy"},
    };
    for (const auto& [env, message] : cases) {
        SCOPED_TRACE(env);
        // stub.log is cleared per case so the reopen check belongs to this run.
        fs::remove(root / "stub.log");
        // Each failure exits 1, logs its reason, keeps the old bundle and the .dmg, and still
        // reopens the app.
        EXPECT_EQ(run_install(env), 1);
        EXPECT_NE(log().find(message), std::string::npos);
        EXPECT_EQ(read_file(app / "Contents/MacOS/Velnor Fenzo"), "old");
        EXPECT_NE(calls().find("open " + app.string()), std::string::npos);
        EXPECT_TRUE(fs::exists(root / "updates/VelnorFenzo.dmg"));
    }
}

TEST(MacInstallScript, PathsWithQuotesAndSpacesStayQuoted) {
    const std::string s = mac_install_script("/tmp/it's here/a $(touch x).dmg",
                                             "/Apps/My \"Velnor\".app", 77, "/tmp/l og");
    EXPECT_EQ(s.rfind("#!/bin/bash\n", 0), 0u);
    // Single quotes are closed, escaped and reopened as '\'' and $(touch x) stays literal inside
    // them.
    EXPECT_NE(s.find("DMG='/tmp/it'\\''s here/a $(touch x).dmg'"), std::string::npos);
    EXPECT_NE(s.find("kill -0 77 "), std::string::npos);
    // The staging bundle sits beside the target under a fixed name, whatever the bundle is called.
    EXPECT_NE(s.find("STAGE='/Apps/.Velnor Fenzo.update.app'"), std::string::npos);
    QTemporaryDir tmp;
    const fs::path path = fs::path(tmp.path().toStdString()) / "s.sh";
    write_file(path, s);
    EXPECT_TRUE(test::run_command("bash -n '" + path.string() + "'"));
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// Runs a shell command and answers its standard output.
std::string output_of(const std::string& command) {
    // Reads the whole output in 4096-byte chunks; the exit status is ignored, and an empty string
    // comes back when popen fails.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST(SigningScript, EntriesItWritesVerifyWithTheBuiltInTag) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    const std::string key = (dir / "maker.pem").string();
    // A fresh ed25519 private key signs the entry.
    ASSERT_TRUE(test::run_command("openssl genpkey -algorithm ed25519 -out '" + key + "'"));
    write_file(dir / "setup.exe", std::string(5000, 'x'));
    UpdateSettings settings = UpdateSettings::defaults();
    // The DER public key ends with the raw 32-byte ed25519 key, which od and tr turn into 64 hex
    // characters.
    settings.public_key_hex = output_of("openssl pkey -in '" + key +
                                        "' -pubout -outform DER | tail -c 32 | od -An -v -tx1 | "
                                        "tr -d ' \\n'");
    ASSERT_EQ(settings.public_key_hex.size(), 64u);
    const std::string script = (test::source_dir() / "scripts/sign-update-package").string();
    // The URL uses the first allowed host so parse_package accepts the entry.
    const std::string url = "https://" + settings.allowed_hosts.front() + "/dl/setup.exe";
    const WebJson entry =
        WebJson::parse(output_of("'" + script + "' '" + key + "' 1.3.0 windows '" +
                                 (dir / "setup.exe").string() + "' " + url));
    const std::optional<UpdatePackage> package = parse_package(entry, settings.allowed_hosts);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->size, 5000);
    EXPECT_EQ(package->sha256, sha256_hex(std::string(5000, 'x')));
    // The signature verifies only for the signed platform and with the matching public key; the
    // default settings' key fails.
    EXPECT_TRUE(is_signed("1.3.0", "windows", *package, settings));
    EXPECT_FALSE(is_signed("1.3.0", "mac", *package, settings));
    EXPECT_FALSE(is_signed("1.3.0", "windows", *package, UpdateSettings::defaults()));
}

}  // namespace
}  // namespace vf
