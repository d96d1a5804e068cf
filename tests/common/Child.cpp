/*
 * Starts a program by fork and exec with a changed environment, collects its output in a temporary
 * file and reaps it once. Helpers build the argument lists: this test program again under a
 * filter, or a command wrapped so that one file is hidden from it. TChild's constructor starts the
 * child, Wait collects its status and keeps it for later calls, and the destructor kills a child
 * still running and removes the output file.
 */
#include "common/Child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testing_support {

std::string SelfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::vector<std::string> ThisProgram(const std::string& filter) {
    if (filter.find("DISABLED_") == std::string::npos) return {SelfPath(), "--gtest_filter=" + filter};
    return {SelfPath(), "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter};
}

std::vector<std::string> WithFileHidden(const std::string& file, const std::vector<std::string>& argv) {
    // sh takes the word after its script as $0, here the file, and the rest as $@, here argv, so
    // neither needs quoting. exec puts the program in the shell's place, so the status waited for
    // is the program's own.
    std::vector<std::string> wrapped = {
        "unshare", "--mount", "--propagation", "private", "sh", "-c",
        "echo IN-NAMESPACE; mount --bind /dev/null \"$0\" || { echo NO-MOUNT; exit 99; }; exec \"$@\"", file};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

std::string StatusText(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    // A child that was never started keeps -1, which is neither an exit nor a signal: "status -1".
    return "status " + std::to_string(status);
}

std::string ReadLine(int fd) {
    std::string line;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The 120 s start anew for each byte.
        if (poll(&p, 1, 120000) <= 0) return "";
        char c = 0;
        if (read(fd, &c, 1) != 1) return "";
        if (c == '\n') return line;
        line += c;
    }
}

TChild::TChild(const std::vector<std::string>& argv, const std::vector<TEnvChange>& changes,
               const TChildSetup& setup) {
    int out = -1;
    if (setup.OwnOutput) {
        const char* dir = std::getenv("VEMTRIX_TEST_DIR");
        FOutputPath = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/test-child.XXXXXX";
        out = mkostemp(FOutputPath.data(), O_CLOEXEC);
        if (out < 0) {
            ADD_FAILURE() << "mkostemp: " << std::strerror(errno);
            FOutputPath.clear();
            return;
        }
    }
    // Everything the child needs is made before the fork.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const TEnvChange& c : changes) changed = changed || c.Name == name;
        if (!changed) env.push_back(entry);
    }
    for (const TEnvChange& c : changes)
        if (c.Value) env.push_back(c.Name + "=" + *c.Value);
    std::vector<char*> args, envp;
    // The pointers lead into the strings of argv and env, so env must be complete before they are
    // taken.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigset_t none;
    sigemptyset(&none);

    FPid = fork();
    if (FPid == 0) {
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        // Clearing the descriptor flags takes close-on-exec away, so these stay open in the
        // program.
        for (const int fd : setup.Inherited) fcntl(fd, F_SETFD, 0);
        // The group goes first: once setuid has given up root, setgid would be refused.
        if (setup.Uid && (setgid(setup.Gid) != 0 || setuid(*setup.Uid) != 0)) _exit(kChildUserRefused);
        sigaction(SIGINT, &dfl, nullptr);
        sigaction(SIGTERM, &dfl, nullptr);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvpe(args[0], args.data(), envp.data());
        // _exit runs none of the exit handlers copied from the parent and flushes none of its
        // buffers a second time.
        _exit(kChildNotRun);
    }
    if (out >= 0) close(out);
    if (FPid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

TChild::~TChild() {
    if (FPid > 0 && !FEnded) Wait(0);
    if (!FOutputPath.empty()) std::remove(FOutputPath.c_str());
}

int TChild::Wait(int seconds) {
    if (FPid <= 0 || FEnded) return FStatus;
    if (seconds < 0) {
        while (waitpid(FPid, &FStatus, 0) < 0 && errno == EINTR) {
        }
        FEnded = true;
        return FStatus;
    }
    // A try every 20 ms, 50 a second, and one more at the start: 2 s give up to 101 tries, 0 gives
    // a single one before the kill.
    for (int i = 0; i <= seconds * 50; ++i) {
        if (waitpid(FPid, &FStatus, WNOHANG) == FPid) {
            FEnded = true;
            return FStatus;
        }
        usleep(20000);
    }
    FHung = true;
    kill(FPid, SIGKILL);
    waitpid(FPid, &FStatus, 0);
    FEnded = true;
    return FStatus;
}

std::string TChild::Output() const {
    if (FOutputPath.empty()) return "";
    std::ifstream f(FOutputPath);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace testing_support
