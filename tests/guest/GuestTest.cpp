// The library as a guest in its host's process, through the exports: the
// host checks its own state after every path of a run (its C locale, its
// number texts, its SIGINT and SIGTERM dispositions), and the host program
// still ends on a signal, refuses no display and other threads clearly.
// Runs that need a process of their own (whose application object exists,
// which display it has) run in children: this program again, one test of
// GuestChild at a time, or vemtrix-host with a user preloaded.
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Vemtrix.h"
#include "common/Child.h"
#include "common/ModalWatch.h"
#include "faults/FaultsSupport.h"
#include "common/Library.h"

namespace {

using faults::Env;
using testing_support::ReadLine;
using testing_support::StatusText;
using testing_support::TChild;
using testing_support::TEnvChange;
using testing_support::ThisProgram;

using testing_support::TLibrary;

const TLibrary& Library() {
    static const TLibrary lib = testing_support::LoadLibrary();
    return lib;
}

bool ClientLoaded() { return dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD) != nullptr; }

// One GuestChild test in a child of its own, with the host of `mode`.
void ExpectChildPasses(const char* test, const char* mode, std::vector<TEnvChange> changes = {}) {
    changes.push_back({"VEMTRIX_GUEST_CHILD", mode});
    TChild child(ThisProgram(std::string("GuestChild.") + test), changes);
    const int status = child.Wait(240);
    EXPECT_FALSE(child.Hung()) << "GuestChild." << test << " (" << mode << ") hung:\n" << child.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "GuestChild." << test << " (" << mode << "): " << StatusText(status) << "\n" << child.Output();
}

// ---- the host in a child: its state, its user ---------------------------------------------------

const char kChildMode[] = "VEMTRIX_GUEST_CHILD";

std::string ChildMode() {
    const char* v = std::getenv(kChildMode);
    return v != nullptr ? v : "";
}

// What the user does and what the host saw of the run.
struct TScript {
    bool Cancel = false;
    std::vector<std::string> Boxes;
    bool DialogSeen = false;
    bool WindowSeen = false;
};

TScript* g_Script = nullptr;

bool UserStep(QWidget* w) {
    if (g_Script == nullptr) return false;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        g_Script->Boxes.push_back(box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
    } else if (w->objectName() == "DataF") {
        g_Script->DialogSeen = true;
        if (g_Script->Cancel)
            faults::Press(w, "BAnuluj");
        else
            faults::FillDialog(w, "2024", 1);
    } else if (w->objectName() == "WynikF") {
        g_Script->WindowSeen = true;
        faults::Press(w, "BitBtn1");
    }
    return true;
}

void StartUser() {
    auto* timer = new QTimer;
    testing_support::AnswerNewModals(timer, &UserStep, true);
    timer->start(10);
}

volatile sig_atomic_t g_HostSignals = 0;
void HostHandler(int) { g_HostSignals = g_HostSignals + 1; }

void SetDisposition(int sig, void (*handler)(int)) {
    struct sigaction a {};
    a.sa_handler = handler;
    a.sa_flags = SA_RESTART;
    sigemptyset(&a.sa_mask);
    sigaction(sig, &a, nullptr);
}

// The host of a mode, once: "own" leaves the application object to the
// library, keeps the C locale it started with, the default action for
// SIGINT and a handler of its own for SIGTERM; "host" makes its own
// application object, then sets a C locale of mixed categories, a handler
// for SIGINT and ignores SIGTERM. Both on a Polish desktop. Gives the
// signal its handler takes.
int PrepareHost() {
    static const int handled = [] {
        setenv("LC_ALL", "pl_PL.UTF-8", 1);
        if (ChildMode() == "host") {
            static int argc = 1;
            static char name[] = "vemtrix-guest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
            setlocale(LC_ALL, "C");
            setlocale(LC_TIME, "pl_PL.UTF-8");
            StartUser();
            SetDisposition(SIGINT, HostHandler);
            SetDisposition(SIGTERM, SIG_IGN);
            return SIGINT;
        }
        qAddPreRoutine(StartUser);
        SetDisposition(SIGTERM, HostHandler);
        return SIGTERM;
    }();
    return handled;
}

std::string Disposition(int sig) {
    struct sigaction a {};
    sigaction(sig, nullptr, &a);
    const bool info = (a.sa_flags & SA_SIGINFO) != 0;
    if (!info && a.sa_handler == SIG_DFL) return "default";
    if (!info && a.sa_handler == SIG_IGN) return "ignored";
    void* handler = info ? reinterpret_cast<void*>(a.sa_sigaction) : reinterpret_cast<void*>(a.sa_handler);
    Dl_info where{};
    std::string text = "handler " + std::to_string(reinterpret_cast<std::uintptr_t>(handler));
    if (dladdr(handler, &where) != 0 && where.dli_fname != nullptr) text += std::string(" in ") + where.dli_fname;
    return text + ", flags " + std::to_string(a.sa_flags);
}

// What the host sees of its own process.
std::string HostState() {
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", 1.5);
    char* end = nullptr;
    const char* text = "2.5";
    const double parsed = std::strtod(text, &end);
    char parsedText[32];
    *std::to_chars(parsedText, parsedText + sizeof parsedText - 1, parsed).ptr = '\0';
    return std::string("C locale ") + setlocale(LC_ALL, nullptr) + "\nprintf(\"%.1f\", 1.5) gives " + number +
           "\nstrtod(\"2.5\") reads " + std::to_string(end - text) + " characters, " + parsedText +
           "\nSIGINT: " + Disposition(SIGINT) + "\nSIGTERM: " + Disposition(SIGTERM);
}

// Runs Analiza as the script says; the message of the error that left it, or "".
std::string RunAnaliza(TScript& script, const std::string& database, const std::string& user,
                       const std::string& password) {
    if (Library().Analiza == nullptr) return "no library";
    g_Script = &script;
    std::string error;
    try {
        Library().Analiza(0, database.c_str(), user.c_str(), password.c_str(), "", 0);
    } catch (const std::exception& e) {
        error = e.what();
    }
    g_Script = nullptr;
    return error;
}

std::vector<std::string> OpenDescriptors() {
    std::vector<std::string> out;
    for (const std::string& d : faults::OpenDescriptors())
        if (d.find("/proc/") == std::string::npos) out.push_back(d);
    return out;
}

// ---- in the children ------------------------------------------------------------------------------

// Through the embedded engine, or through a server of the test's own, which
// checks passwords and roles.
struct TPath {
    const char* What;
    bool Server;
    std::string (*User)();
    std::string (*Password)();
    bool Cancel;
    const char* Error;  // a part of the error that leaves Analiza; "" none
    bool Box;
    bool Window;
};

std::string Sysdba() { return "SYSDBA"; }
std::string AnyPassword() { return "any"; }

const TPath kPaths[] = {
    {"a report shown", false, Sysdba, AnyPassword, false, "", false, true},
    {"the dialog cancelled", false, Sysdba, AnyPassword, true, "", false, false},
    {"the connection refused", true, [] { return Env("VEMTRIX_TEST_USER"); }, [] { return std::string("wrong=secret"); },
     false, "Operation aborted", true, false},
    // A user without the role.
    {"a database error", true, [] { return std::string(faults::TTestServer::OddUser()); },
     faults::TTestServer::OddPassword, false, "no permission for SELECT access", false, false},
    {"a report shown after all that", false, Sysdba, AnyPassword, false, "", false, true},
};

TEST(GuestChild, EveryPathLeavesTheHostAsItWas) {
    if (ChildMode().empty()) GTEST_SKIP() << "runs in a child of GuestTest only";
    const int hostSignal = PrepareHost();
    faults::TTestServer& server = faults::TTestServer::Get();
    ASSERT_TRUE(server.Ready()) << server.Error();
    const std::string before = HostState();
    ASSERT_NE(before.find("gives 1.5"), std::string::npos) << before;
    for (const TPath& p : kPaths) {
        SCOPED_TRACE(p.What);
        TScript script;
        script.Cancel = p.Cancel;
        const std::string database = p.Server ? server.Database() : Env("VEMTRIX_TEST_REPORT_FDB");
        const std::string error = RunAnaliza(script, database, p.User(), p.Password());
        if (*p.Error == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(p.Error), std::string::npos) << error;
        }
        EXPECT_EQ(script.Boxes.size(), p.Box ? 1u : 0u);
        EXPECT_EQ(script.WindowSeen, p.Window);
        EXPECT_EQ(HostState(), before);
        // The host's own handler still runs, and the client keeps working.
        const int handled = g_HostSignals;
        raise(hostSignal);
        EXPECT_EQ(g_HostSignals, handled + 1);
    }
}

TEST(GuestChild, AnotherThreadIsRefused) {
    if (ChildMode().empty()) GTEST_SKIP() << "runs in a child of GuestTest only";
    PrepareHost();
    const std::string database = Env("VEMTRIX_TEST_REPORT_FDB");
    if (ChildMode() == "own") {
        // The library's application object, made on this thread.
        TScript script;
        script.Cancel = true;
        ASSERT_EQ(RunAnaliza(script, database, "SYSDBA", "any"), "");
        ASSERT_TRUE(script.DialogSeen);
    }
    const std::string before = HostState();
    const bool clientLoaded = ClientLoaded();
    const std::vector<std::string> descriptors = OpenDescriptors();
    const qsizetype windows = QApplication::topLevelWidgets().size();
    std::string error = "nothing left Analiza";
    std::thread other([&] {
        try {
            Library().Analiza(0, database.c_str(), "SYSDBA", "any", "", 0);
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    other.join();
    EXPECT_EQ(error, "Windows cannot be opened on this thread: the application object runs on another one");
    EXPECT_EQ(ClientLoaded(), clientLoaded);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    EXPECT_EQ(HostState(), before);
}

TEST(GuestChild, NoDisplayIsAnError) {
    if (ChildMode() != "no-display") GTEST_SKIP() << "runs in a child of GuestTest only";
    const std::string before = HostState();
    TScript script;
    const std::string error = RunAnaliza(script, Env("VEMTRIX_TEST_REPORT_FDB"), "SYSDBA", "any");
    EXPECT_EQ(error.rfind("Cannot open the display: ", 0), 0u) << error;
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(ClientLoaded());
    EXPECT_EQ(HostState(), before);
    std::printf("%s\n", error.c_str());
}

// ---- the tests --------------------------------------------------------------------------------

TEST(GuestTest, EveryPathLeavesTheHostAsItWas) {
    for (const char* mode : {"own", "host"}) ExpectChildPasses("EveryPathLeavesTheHostAsItWas", mode);
}

TEST(GuestTest, AnotherThreadIsRefusedAtOnce) {
    for (const char* mode : {"own", "host"}) ExpectChildPasses("AnotherThreadIsRefused", mode);
}

// A display number that no X server has taken.
std::string FreeDisplay() {
    for (int n = 99; n < 200; ++n) {
        struct stat st {};
        if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0 &&
            stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) != 0)
            return ":" + std::to_string(n);
    }
    return ":199";
}

TEST(GuestTest, NoDisplayIsAnErrorNotAnAbort) {
    const struct {
        const char* What;
        std::optional<std::string> Display;
    } cases[] = {{"nothing names a display", std::nullopt}, {"DISPLAY names no X server", FreeDisplay()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::vector<TEnvChange> env = {{"DISPLAY", c.Display},
                                             {"WAYLAND_DISPLAY", std::nullopt},
                                             {"QT_QPA_PLATFORM", std::nullopt},
                                             {"XDG_SESSION_TYPE", std::nullopt}};
        ExpectChildPasses("NoDisplayIsAnError", "no-display", env);

        std::vector<TEnvChange> hostEnv = env;
        hostEnv.push_back({"ISC_PASSWORD", std::string("any")});
        TChild host({Env("VEMTRIX_HOST"), Env("VEMTRIX_LIBRARY"), Env("VEMTRIX_TEST_REPORT_FDB"), "--user", "SYSDBA"},
                    hostEnv);
        const int status = host.Wait(120);
        const std::string output = host.Output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << StatusText(status) << "\n" << output;
        EXPECT_NE(output.find("vemtrix-host: Cannot open the display: "), std::string::npos) << output;
    }
}

// vemtrix-host, its user preloaded, at a stage of the run: the signal ends
// it as it ends any program that does not catch it.
TEST(GuestTest, TheHostProgramEndsOnSigintAndSigtermAtEveryStage) {
    faults::TTestServer& server = faults::TTestServer::Get();
    ASSERT_TRUE(server.Ready()) << server.Error();
    const std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    const struct {
        const char* Stage;
        int Signal;
    } cases[] = {{"dialog", SIGINT}, {"dialog", SIGTERM}, {"queries", SIGINT},
                 {"queries", SIGTERM}, {"window", SIGINT}, {"window", SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.Signal)) + " during the " + c.Stage);
        faults::TRelay relay(server.Port());
        int stage[2], go[2];
        ASSERT_EQ(pipe2(stage, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        const std::string database = server.Database(relay.Port());
        TChild host({Env("VEMTRIX_HOST"), Env("VEMTRIX_LIBRARY"), database, "--user", Env("VEMTRIX_TEST_USER")},
                    {{"LD_PRELOAD", Env("VEMTRIX_HOST_DRIVER")},
                     {"VEMTRIX_DRIVER_FD", std::to_string(stage[1])},
                     {"VEMTRIX_DRIVER_GO_FD", std::to_string(go[0])},
                     {"VEMTRIX_DRIVER_UNTIL", std::string(c.Stage)},
                     {"ISC_PASSWORD", Env("VEMTRIX_TEST_PASSWORD")},
                     // The preloaded user comes before the sanitizers' run-time.
                     {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"}},
                    {.Inherited = {stage[1], go[0]}});
        close(stage[1]);
        close(go[0]);
        const std::string wanted = std::string(c.Stage) == "window" ? "window" : "dialog";
        std::string line, seen;
        while (!(line = ReadLine(stage[0])).empty() && line != wanted) seen += line + "\n";
        EXPECT_EQ(line, wanted) << seen << host.Output();
        if (line == wanted) {
            if (std::string(c.Stage) == "queries") {
                // Held at the first request after OK, while the host waits for the answer.
                const pid_t pid = host.Pid();
                const int sig = c.Signal;
                relay.Arm(1, [pid, sig] { kill(pid, sig); });
                [[maybe_unused]] const ssize_t n = write(go[1], "g", 1);
            } else {
                kill(host.Pid(), c.Signal);
            }
        }
        const int status = host.Wait(30);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal) << StatusText(status) << "\n"
                                                                         << host.Output();
        if (std::string(c.Stage) == "queries") {
            EXPECT_TRUE(relay.Fired());
        }
        close(stage[0]);
        close(go[1]);
    }
}

TEST(GuestTest, GetTypeNameWritesOnlyThroughThePointersGiven) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    ASSERT_NE(Library().GetTypeName, nullptr);
    const struct {
        bool Name, Number;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("name ") + (c.Name ? "given" : "null") + ", number " + (c.Number ? "given" : "null"));
        EXPECT_EXIT(
            {
                const char* name = nullptr;
                int32_t number = 0;
                Library().GetTypeName(c.Name ? &name : nullptr, c.Number ? &number : nullptr, 0);
                const bool right = (!c.Name || std::strcmp(name, "Wykaz nowych budynk\xF3w") == 0) &&
                                   (!c.Number || number == 1);
                std::exit(right ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
