// The library as a host sees it: loaded with dlopen, its exports, and the
// host program's own behaviour.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Vemtrix.h"
#include "common/Env.h"

namespace {

using testing_support::Env;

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

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The host with its windows answered by the driver, which tells on stderr
// what it saw ("driver: dialog", "driver: box: ...") and cancels the dialog.
std::string DrivenHost() {
    std::string options = "LD_PRELOAD=" + Quoted(Env("VEMTRIX_HOST_DRIVER"));
#if defined(__SANITIZE_ADDRESS__)
    // The driver comes before the sanitizer's run-time; it allocates nothing before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options += " ASAN_OPTIONS=" + Quoted(std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
#endif
    // Only the host gets the driver, not timeout.
    return "timeout 120 env " + options + " " + Quoted(Env("VEMTRIX_HOST")) + " " + Quoted(Env("VEMTRIX_LIBRARY"));
}

struct THostTextCase {
    const char* What;
    std::string Locale;
    std::string Database;
    std::string User;
    std::string Password;
    bool Typed;  // the password comes from the input, not ISC_PASSWORD
    int Status;
    std::string Shown;    // in the output
    std::string Unshown;  // never in the output
};

// Texts of the host's locale reach the library in Windows-1250; what has no
// Windows-1250 form is refused before the library is called (no window).
TEST(HostProgramTest, HandsTheLocalesTextsOnInWindows1250) {
    const std::string server = Env("VEMTRIX_TEST_SERVER_DB");
    const std::string polishUser = Env("VEMTRIX_TEST_POLISH_USER");
    const std::string polishPassword = Env("VEMTRIX_TEST_POLISH_PASSWORD");
    const std::string user = Env("VEMTRIX_TEST_USER");
    // The fixture under a Polish name, in the test run's folder.
    const std::string base = Env("VEMTRIX_TEST_DIR");
    ASSERT_FALSE(base.empty());
    const std::string dir = base + "/host-texts";
    const std::string polishDatabase = dir + "/rejestr-łódź.fdb";
    auto [copied, copyStatus] =
        Shell("mkdir -p " + Quoted(dir) + " && cp " + Quoted(Env("VEMTRIX_TEST_FDB")) + " " + Quoted(polishDatabase));
    ASSERT_EQ(copyStatus, 0) << copied;

    const THostTextCase cases[] = {
        {"a Polish password", "pl_PL.UTF-8", server, polishUser, polishPassword, false, 0, "driver: dialog\n", "driver: box"},
        {"a Polish password typed", "pl_PL.UTF-8", server, polishUser, polishPassword, true, 0, "driver: dialog\n",
         "driver: box"},
        {"a Polish file name", "pl_PL.UTF-8", polishDatabase, user, "unused", false, 0, "driver: dialog\n", "driver: box"},
        {"a Polish file name, C.UTF-8", "C.UTF-8", polishDatabase, user, "unused", false, 0, "driver: dialog\n",
         "driver: box"},
        {"a file name without a Windows-1250 form", "C.UTF-8", dir + "/数据.fdb", user, "unused", false, 1,
         "vemtrix-host: the database name holds a character that Windows-1250 does not have: U+6570\n", "driver:"},
        {"a user name without one", "pl_PL.UTF-8", server, "ŁUKASZ→", "unused", false, 1,
         "vemtrix-host: the user name holds a character that Windows-1250 does not have: U+2192\n", "driver:"},
        {"a password without one, never shown", "pl_PL.UTF-8", server, user, "hasło密码", false, 1,
         "vemtrix-host: the password holds a character that Windows-1250 does not have\n", "密"},
        {"UTF-8 in the C locale", "C", polishDatabase, user, "unused", false, 1,
         "vemtrix-host: the database name is not text in this locale's character set, ANSI_X3.4-1968", "driver:"},
    };
    for (const THostTextCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string host = DrivenHost() + " " + Quoted(c.Database) + " --user " + Quoted(c.User);
        const std::string locale = "LC_ALL=" + c.Locale + " ";
        auto [out, status] = Shell(c.Typed ? "printf '%s\\n' " + Quoted(c.Password) + " | env -u ISC_PASSWORD " +
                                                 locale + host
                                           : "env " + locale + "ISC_PASSWORD=" + Quoted(c.Password) + " " + host +
                                                 " </dev/null");
        EXPECT_EQ(status, c.Status) << out;
        EXPECT_NE(out.find(c.Shown), std::string::npos) << out;
        EXPECT_EQ(out.find(c.Unshown), std::string::npos) << out;
    }
}

// As a user who may not write Firebird's shared lock folder, the README's
// way: a register made with the fixtures' script, then the host on it with
// FIREBIRD_LOCK from scripts/firebird-lock. Run as root, the test takes the
// user nobody (65534); otherwise it is such a user itself.
TEST(HostProgramTest, RunsTheReportAsAUserWhoMayNotWriteTheSharedLockFolder) {
    const std::string base = Env("VEMTRIX_TEST_DIR");
    ASSERT_FALSE(base.empty());
    const std::string home = base + "/host-unprivileged";
    std::string as;
    if (geteuid() == 0) as = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
    auto [made, madeStatus] =
        Shell("mkdir -p " + Quoted(home) + (geteuid() == 0 ? " && chown 65534:65534 " + Quoted(home) : ""));
    ASSERT_EQ(madeStatus, 0) << made;
    const std::string source = VEMTRIX_SOURCE_DIR;
    std::string sanitizers;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) sanitizers += std::string(name) + "=" + Quoted(v) + " ";
    const std::string script =
        "set -e; cd " + Quoted(source) + "; " +
        "tests/fixtures/create-db \"$HOME/register.fdb\" --schema-only; " +
        "FIREBIRD_LOCK=$(scripts/firebird-lock) ISC_PASSWORD=unused " + DrivenHost() +
        " \"$HOME/register.fdb\" --user SYSDBA";
    auto [out, status] = Shell(as + "env -i PATH=\"$PATH\" HOME=" + Quoted(home) + " TMPDIR=" + Quoted(home) +
                               " QT_QPA_PLATFORM=offscreen " + sanitizers + "bash -c " + Quoted(script));
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("driver: dialog\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("driver: box"), std::string::npos) << out;
}

}  // namespace
