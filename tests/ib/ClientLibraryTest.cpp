// Without the client library every database component fails to be created,
// with an error that names the library. The library is hidden from a child
// run of this program: in a mount namespace of its own, /dev/null is bound
// over the library's file.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "IBTestSupport.h"
#include "common/Child.h"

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
    testing_support::TChild child(
        testing_support::WithFileHidden(library, testing_support::ThisProgram("ClientLibraryChild.*")),
        {{kChildVariable, "1"}});
    const int status = child.Wait();
    output = child.Output();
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
