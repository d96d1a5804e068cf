// Every test program keeps what it, Qt and the Firebird client would leave in
// the user's world (settings such as the file dialog's last folder, caches,
// runtime files, lock files) in folders of its own run, set before anything
// reads them. Children inherit them; a child that finds VEMTRIX_TEST_HOME set
// keeps its parent's folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char kRunHome[] = "VEMTRIX_TEST_HOME";

void Set(const char* name, const std::string& folder, mode_t mode) {
    mkdir(folder.c_str(), mode);
    setenv(name, folder.c_str(), 1);
}

// The folder made for this program, or "" when a parent test program's are kept.
std::string KeepOutOfTheUsersWorld() {
    const char* inherited = std::getenv(kRunHome);
    if (inherited != nullptr && *inherited != '\0') return "";
    const char* runDir = std::getenv("VEMTRIX_TEST_DIR");
    const bool inRun = runDir != nullptr && *runDir != '\0';
    const char* tmp = std::getenv("TMPDIR");
    std::string home = std::string(inRun ? runDir : tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/home.XXXXXX";
    if (mkdtemp(home.data()) == nullptr) {
        std::perror(("can't make a folder for the test's settings: " + home).c_str());
        std::exit(2);
    }
    setenv(kRunHome, home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    Set("XDG_CONFIG_HOME", home + "/config", 0700);
    Set("XDG_CACHE_HOME", home + "/cache", 0700);
    Set("XDG_DATA_HOME", home + "/data", 0700);
    Set("XDG_STATE_HOME", home + "/state", 0700);
    Set("XDG_RUNTIME_DIR", home + "/runtime", 0700);
    // Embedded attachments of the programs of one run share their lock folder,
    // so that they may open one database file at once.
    Set("FIREBIRD_LOCK", inRun ? std::string(runDir) + "/firebird-lock" : home + "/firebird-lock", 0700);
    return home;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string made = KeepOutOfTheUsersWorld();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!made.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    }
    return result;
}
