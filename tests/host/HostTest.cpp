// The library as a host sees it: loaded with dlopen, its exports, and the
// host program's own behaviour.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Vemtrix.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') ADD_FAILURE() << name << " is not set: run the tests through ctest";
    return v != nullptr ? v : "";
}

// Output and exit status of a command.
std::pair<std::string, int> Shell(const std::string& command) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return {"", -1};
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    const int status = pclose(p);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(GetTypeNameTest, GivesTheSameConstantTextAndNumberOne) {
    void* handle = dlopen(Env("VEMTRIX_LIBRARY").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto getTypeName = reinterpret_cast<TGetTypeNameProc>(dlsym(handle, "GetTypeName"));
    ASSERT_NE(getTypeName, nullptr);
    const char* first = nullptr;
    const char* second = nullptr;
    int32_t number = 0;
    getTypeName(&first, &number, 12345);
    EXPECT_EQ(number, 1);
    number = 0;
    getTypeName(&second, &number, -1);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(first, second);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::strlen(first), 21u);
    EXPECT_EQ(std::string(first, 22), std::string("Wykaz nowych budynk\xF3w", 22));
    // The text lies in read-only data: the library's own, not a copy.
    Dl_info info{};
    ASSERT_NE(dladdr(first, &info), 0);
    EXPECT_STREQ(info.dli_fname, Env("VEMTRIX_LIBRARY").c_str());
}

TEST(ExportsTest, ExactlyTheTwoFunctionsAreExported) {
    auto [out, status] = Shell("nm -D --defined-only " + Env("VEMTRIX_LIBRARY"));
    ASSERT_EQ(status, 0) << out;
    std::set<std::string> symbols;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        char address[64], type[8], name[400];
        if (std::sscanf(out.substr(start, end - start).c_str(), "%63s %7s %399s", address, type, name) == 3)
            symbols.insert(std::string(type) + " " + name);
        start = end + 1;
    }
    EXPECT_EQ(symbols, (std::set<std::string>{"T Analiza", "T GetTypeName"}));
    auto [soname, s2] = Shell("objdump -p " + Env("VEMTRIX_LIBRARY") + " | grep SONAME");
    EXPECT_NE(soname.find("Vemtrix.so"), std::string::npos) << soname;
}

TEST(HostProgramTest, ShowsTheNameAndNumber) {
    auto [out, status] = Shell(Env("VEMTRIX_HOST") + " " + Env("VEMTRIX_LIBRARY"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "Wykaz nowych budynków\n1\n");
}

TEST(HostProgramTest, RefusesWhatIsNotAReportLibrary) {
    struct {
        std::string Library;
        const char* Message;
    } cases[] = {{"/nonexistent/Vemtrix.so", "cannot load /nonexistent/Vemtrix.so"},
                 {"/lib/x86_64-linux-gnu/libm.so.6", "is not a report library"}};
    for (const auto& c : cases) {
        auto [out, status] = Shell(Env("VEMTRIX_HOST") + " " + c.Library);
        EXPECT_NE(status, 0) << c.Library;
        EXPECT_NE(out.find(c.Message), std::string::npos) << out;
    }
}

}  // namespace
