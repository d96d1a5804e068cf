// Child processes of the guest tests: this program again, or the host
// program, with an environment of their own.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace guest {

struct TEnvChange {
    std::string Name;
    std::optional<std::string> Value;  // none: unset
};

// This test program's file.
std::string SelfPath();

// A wait status in words.
std::string StatusText(int status);

// A line from a pipe; "" at its end, or when nothing comes for long (a hang).
std::string ReadLine(int fd);

// A program with a changed environment, its output into a file, the given
// descriptors inherited, and SIGINT and SIGTERM as a shell starts it with:
// the default action, not blocked.
class TChild {
public:
    TChild(const std::vector<std::string>& argv, const std::vector<TEnvChange>& changes,
           const std::vector<int>& inherited = {});
    ~TChild();
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid() const { return FPid; }
    // Its wait status; one still running after `seconds` is killed first
    // (a hang, not a measure of time), and Hung() says so.
    int Wait(int seconds);
    bool Hung() const { return FHung; }
    // What it wrote to its standard output and error.
    std::string Output() const;

private:
    pid_t FPid = -1;
    std::string FOutputPath;
    int FStatus = 0;
    bool FEnded = false;
    bool FHung = false;
};

}  // namespace guest
