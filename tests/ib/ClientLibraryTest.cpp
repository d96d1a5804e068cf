// Without the client library every database component fails to be created,
// with an error that names the library. The library is hidden from a child
// run of this program: in a mount namespace of its own, /dev/null is bound
// over the library's file.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "IBTestSupport.h"

extern char** environ;

using namespace ibtest;

namespace {

const char kChildVariable[] = "VEMTRIX_IB_HIDDEN_CLIENT";
const char kPrefix[] = "Unable to load the Firebird client library libfbclient.so.2: ";

std::string ClientLibraryFile() {
    void* library = dlopen("libfbclient.so.2", RTLD_LAZY);
    if (library == nullptr) return std::string();
    link_map* map = nullptr;
    std::string path;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
        char resolved[PATH_MAX];
        if (realpath(map->l_name, resolved) != nullptr) path = resolved;
    }
    dlclose(library);
    return path;
}

// Runs the child and gives its exit status and output.
int RunChild(const std::string& library, std::string& output) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = '\0';
    const std::string script =
        "echo IN-NAMESPACE; mount --bind /dev/null \"$0\" || { echo NO-MOUNT; exit 99; }; "
        "exec \"$1\" --gtest_filter='ClientLibraryChild.*' 2>&1";
    const char* argv[] = {"unshare", "--mount", "--propagation", "private", "sh", "-c", script.c_str(),
                          library.c_str(), self, nullptr};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    setenv(kChildVariable, "1", 1);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, "unshare", &actions, nullptr, const_cast<char* const*>(argv), environ);
    unsetenv(kChildVariable);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ClientLibrary, AMissingLibraryFailsTheFirstComponentWithAClearError) {
    if (geteuid() != 0) GTEST_SKIP() << "hiding the client library needs root (a mount namespace of its own)";
    const std::string library = ClientLibraryFile();
    ASSERT_FALSE(library.empty()) << "libfbclient.so.2 is not installed";
    std::string output;
    const int status = RunChild(library, output);
    if (output.find("IN-NAMESPACE") == std::string::npos || output.find("NO-MOUNT") != std::string::npos)
        GTEST_SKIP() << "no mount namespace here: " << output;
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[       OK ] ClientLibraryChild.EveryComponentFailsToBeCreated"), std::string::npos)
        << output;
}

// Runs only as the child of the test above.
TEST(ClientLibraryChild, EveryComponentFailsToBeCreated) {
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs inside ClientLibrary's child only";
    const std::function<void()> constructors[] = {
        [] { ib::TIBDatabase c(nullptr); },
        [] { ib::TIBTransaction c(nullptr); },
        [] { ib::TIBSQL c(nullptr); },
        [] { ib::TIBDataSet c(nullptr); },
    };
    for (const auto& create : constructors) {
        try {
            create();
            ADD_FAILURE() << "created without the client library";
        } catch (const ib::EIBClientError& e) {
            EXPECT_EQ(e.Message().rfind(kPrefix, 0), 0u) << e.Message();
            EXPECT_GT(e.Message().size(), sizeof kPrefix) << e.Message();
        }
    }
    // A module whose layout holds a connection is not created, and what was
    // made before it goes with the module.
    try {
        ReadModule(R"(object Broken: TTestModule
  object First: TIBStringField
  end
  object DB: TIBDatabase
  end
end
)");
        ADD_FAILURE() << "read without the client library";
    } catch (const rtl::Exception& e) {
        EXPECT_NE(e.Message().find(kPrefix), std::string::npos) << e.Message();
    }
}

}  // namespace
