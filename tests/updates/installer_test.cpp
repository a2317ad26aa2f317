/*
 * Tests the self-update support check, the installer launch and the generated macOS install
 * script. The Windows and refusal cases capture the LaunchRequest handed to a callback instead of
 * starting a process. The MacInstall fixture builds a fake bundle, a disk-image folder and stub
 * hdiutil, ditto, open and xattr scripts. It then runs the real script under bash with those stubs
 * first on PATH. Results are judged by the files left, the script's update log and the stubs' call
 * log.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "support/test_support.h"
#include "updates/installer_launch.h"
#include "updates/mac_install_script.h"
#include "updates/packaged_build.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Support depends on platform, the installed flag and the path. Windows needs only the flag; mac
// also needs the executable inside a .app bundle whose parent folder is writable; linux is
// refused.
TEST(SelfUpdate, SupportedOnlyForInstalledBuildsOnWindowsAndWritableMacBundles) {
    test::ensure_gui_app();  // the executable's path comes from the application object
    QTemporaryDir tmp;
    const fs::path apps = fs::path(tmp.path().toStdString()) / "Applications";
    const fs::path exe = apps / "Velnor Fenzo.app/Contents/MacOS/Velnor Fenzo";
    write_file(exe, "");
    EXPECT_TRUE(self_update_supported("windows", true, "C:/x.exe"));
    EXPECT_FALSE(self_update_supported("windows", false, "C:/x.exe"));
    EXPECT_TRUE(self_update_supported("mac", true, exe));
    EXPECT_FALSE(self_update_supported("mac", false, exe));
    // A path that lies outside any .app bundle.
    EXPECT_FALSE(self_update_supported("mac", true, apps / "velnor-fenzo"));
    EXPECT_FALSE(self_update_supported("linux", true, exe));
    // Removing owner write on the Applications folder makes the bundle's parent unwritable. The
    // permission is added back afterwards so the temporary folder can be removed.
    if (::geteuid() != 0) {  // root writes everywhere
        fs::permissions(apps, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(self_update_supported("mac", true, exe));
        fs::permissions(apps, fs::perms::owner_write, fs::perm_options::add);
    }
    EXPECT_EQ(mac_app_bundle("/Applications/Velnor Fenzo.app/Contents/MacOS/Velnor Fenzo"),
              fs::path("/Applications/Velnor Fenzo.app"));
    // With nested bundles the result is the one directly above Contents, not the outer /A.app.
    EXPECT_EQ(mac_app_bundle("/A.app/B.app/Contents/MacOS/x"), fs::path("/A.app/B.app"));
    EXPECT_FALSE(mac_app_bundle("/opt/velnor/bin/velnor-fenzo"));
    // This test binary lives in a build tree.
    EXPECT_FALSE(is_packaged_build(current_executable()));
}

// The callback records the request; install must call it exactly once with the installer path,
// WINDOWS_ARGS and the expected flags value.
TEST(Install, WindowsStartsTheInstallerSilentlyAndDetached) {
    std::vector<LaunchRequest> launched;
    install("C:/Users/u/.velnor_fenzo/updates/setup.exe",
            InstallTarget{"windows", "C:/Program Files/Velnor Fenzo/velnor-fenzo.exe", 42, {}},
            [&](const LaunchRequest& r) { launched.push_back(r); });
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].program, "C:/Users/u/.velnor_fenzo/updates/setup.exe");
    EXPECT_EQ(launched[0].arguments, WINDOWS_ARGS);
    EXPECT_EQ(launched[0].creation_flags, 520u);
    // A launcher that throws must surface as UpdateError, with the launcher's message appended.
    try {
        install("setup.exe", InstallTarget{"windows", "x.exe", 42, {}},
                [](const LaunchRequest&) { throw std::runtime_error("access denied"); });
        ADD_FAILURE();
    } catch (const UpdateError& e) {
        EXPECT_STREQ(e.what(), "could not start the installer: access denied");
    }
}

// Refusals must throw before any launch; the never launcher fails the test if it is called.
TEST(Install, OtherSystemsAndMissingBundlesAreRefused) {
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
    void SetUp() override {
        root = fs::path(tmp.path().toStdString());
        app = root / "Applications" / "Velnor Fenzo.app";
        write_file(app / "Contents/MacOS/Velnor Fenzo", "old");
        write_file(root / "image/Velnor Fenzo.app/Contents/MacOS/Velnor Fenzo", "new");
        write_file(root / "updates/VelnorFenzo.dmg", "dmg");
        fs::create_directories(root / "logs");
        // Every stub appends its call to STUB_LOG. On attach, hdiutil fails, mounts nothing, or
        // copies FAKE_IMAGE into $6, the mount point that follows -mountpoint in the logged call.
        stub("hdiutil",
             "echo \"hdiutil $*\" >>\"$STUB_LOG\"\n"
             "if [ \"$1\" = attach ]; then\n"
             "  [ -n \"$FAIL_ATTACH\" ] && exit 1\n"
             "  [ -n \"$EMPTY_IMAGE\" ] && exit 0\n"
             "  cp -R \"$FAKE_IMAGE/.\" \"$6\"\n"
             "fi\n");
        // ditto copies its source to its destination with cp -R, or exits 1 under FAIL_DITTO.
        stub("ditto",
             "echo \"ditto $*\" >>\"$STUB_LOG\"\n[ -n \"$FAIL_DITTO\" ] && exit 1\ncp -R \"$1\" "
             "\"$2\"\n");
        stub("open", "echo \"open $*\" >>\"$STUB_LOG\"\n");
        stub("xattr", "echo \"xattr $*\" >>\"$STUB_LOG\"\n");
    }

    // owner_all makes the stub executable by its owner.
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
                    // ASSERT inside this void lambda returns only from the lambda, so status then
                    // stays -1.
                    ASSERT_EQ(r.program, "/bin/bash");
                    ASSERT_EQ(r.arguments.size(), 1u);
                    script = r.arguments[0];
                    // bash -n parses without running, so a syntax error shows up before the real
                    // run.
                    EXPECT_TRUE(test::run_command("bash -n '" + script + "'"));
                    const std::string command = "PATH='" + (root / "bin").string() +
                                                "':$PATH STUB_LOG='" +
                                                (root / "stub.log").string() + "' FAKE_IMAGE='" +
                                                (root / "image").string() + "' " + extra_env +
                                                " /bin/bash '" + script + "'";
                    // std::system runs the script in the foreground, and WEXITSTATUS extracts
                    // bash's exit code.
                    status = WEXITSTATUS(std::system(command.c_str()));
                });
        return status;
    }

    // The id of a process that has already ended, so the script does not wait.
    static std::int64_t finished_pid() {
        // The child exits at once and is reaped, so the script's kill -0 check on this pid finds
        // no running process.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }

    // The update log the script writes into the logs folder passed in InstallTarget.
    std::string log() const { return read_file(root / "logs/update.log"); }
    std::string calls() const {
        // Empty when no stub has been called yet.
        return fs::exists(root / "stub.log") ? read_file(root / "stub.log") : std::string();
    }

    QTemporaryDir tmp;
    fs::path root, app;
    std::string script;
};

// On success the script lies at updates/install-update.sh with owner-only permissions. The new
// binary must be in place, the hidden staging and backup bundles gone and the dmg deleted. The
// call log must show a read-only mount, removal of the quarantine attribute and a reopen of the
// app.
TEST_F(MacInstall, ScriptSwapsTheBundleAndReopensIt) {
    EXPECT_EQ(run_install(""), 0);
    EXPECT_EQ(script, (root / "updates/install-update.sh").string());
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(read_file(app / "Contents/MacOS/Velnor Fenzo"), "new");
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
    EXPECT_NE(c.find("xattr -dr com.apple.quarantine " + app.string()), std::string::npos);
    EXPECT_NE(c.find("open " + app.string()), std::string::npos);
}

// Each failure point (attach, an empty image, the copy) must exit 1 and log its reason. It must
// also leave the old binary, still reopen the app and keep the dmg. stub.log is removed first so
// each case reads only its own calls.
TEST_F(MacInstall, FailuresKeepTheOldBundleAndReopenIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"FAIL_ATTACH=1", "FAILED: attach"},
        {"EMPTY_IMAGE=1", "FAILED: no app in dmg"},
        {"FAIL_DITTO=1", "FAILED: copy"},
    };
    for (const auto& [env, message] : cases) {
        SCOPED_TRACE(env);
        fs::remove(root / "stub.log");
        EXPECT_EQ(run_install(env), 1);
        EXPECT_NE(log().find(message), std::string::npos);
        EXPECT_EQ(read_file(app / "Contents/MacOS/Velnor Fenzo"), "old");
        EXPECT_NE(calls().find("open " + app.string()), std::string::npos);
        EXPECT_TRUE(fs::exists(root / "updates/VelnorFenzo.dmg"));
    }
}

// A quote, spaces and $(...) in a path must stay single-quoted, with '\'' for the embedded quote,
// so the shell never runs the substitution. The staging path sits beside the bundle under a fixed
// hidden name, not one derived from the quoted bundle name.
TEST(MacInstallScript, PathsWithQuotesAndSpacesStayQuoted) {
    const std::string s = mac_install_script("/tmp/it's here/a $(touch x).dmg",
                                             "/Apps/My \"Velnor\".app", 77, "/tmp/l og");
    EXPECT_EQ(s.rfind("#!/bin/bash\n", 0), 0u);
    EXPECT_NE(s.find("DMG='/tmp/it'\\''s here/a $(touch x).dmg'"), std::string::npos);
    EXPECT_NE(s.find("kill -0 77 "), std::string::npos);
    EXPECT_NE(s.find("STAGE='/Apps/.Velnor Fenzo.update.app'"), std::string::npos);
    QTemporaryDir tmp;
    const fs::path path = fs::path(tmp.path().toStdString()) / "s.sh";
    write_file(path, s);
    EXPECT_TRUE(test::run_command("bash -n '" + path.string() + "'"));
}

}  // namespace
}  // namespace vf
