// Child processes of the tests: this test program again, running some of its
// tests, or another program, with an environment of their own. A child
// inherits the run's folders (VEMTRIX_TEST_HOME and what it names) unless its
// changes say otherwise.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct TEnvChange {
    std::string Name;
    std::optional<std::string> Value;  // none: unset
};

// Exit codes of a child that never got to run its program.
constexpr int kChildNotRun = 127;        // the program could not be started
constexpr int kChildUserRefused = 126;  // it could not become the user asked for

struct TChildSetup {
    std::vector<int> Inherited{};  // descriptors the child keeps open
    bool OwnOutput = true;       // false: it writes into this program's output
    std::optional<uid_t> Uid{};  // runs as this user (and Gid's group)
    gid_t Gid = 0;
};

// This test program's file.
std::string SelfPath();

// The arguments that run this program's tests that filter names; a filter
// that names DISABLED_ tests runs them too.
std::vector<std::string> ThisProgram(const std::string& filter);

// argv in a mount namespace of its own, where /dev/null stands over file.
// The child first prints IN-NAMESPACE; when it can't hide the file, it prints
// NO-MOUNT and exits 99.
std::vector<std::string> WithFileHidden(const std::string& file, const std::vector<std::string>& argv);

// A wait status in words.
std::string StatusText(int status);

// A line from a pipe; "" at its end, or when nothing comes for long (a hang).
std::string ReadLine(int fd);

// A program (found on PATH when argv[0] has no slash) with a changed
// environment, its output into a file of its own, and SIGINT and SIGTERM as
// a shell starts it with: the default action, not blocked.
class TChild {
public:
    TChild(const std::vector<std::string>& argv, const std::vector<TEnvChange>& changes,
           const TChildSetup& setup = {});
    ~TChild();
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid() const { return FPid; }
    // Its wait status; with seconds >= 0, one still running after that long
    // is killed first (a hang, not a measure of time), and Hung() says so.
    // A child that could not be started gives a status that is no exit.
    int Wait(int seconds = -1);
    bool Hung() const { return FHung; }
    // What it wrote to its standard output and error (with OwnOutput).
    std::string Output() const;

private:
    pid_t FPid = -1;
    std::string FOutputPath;
    int FStatus = -1;
    bool FEnded = false;
    bool FHung = false;
};

}  // namespace testing_support
