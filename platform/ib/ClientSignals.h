// SIGINT and SIGTERM stay the host's while the client library runs.
#pragma once

#include <signal.h>

namespace ib {

// The client library takes SIGINT and SIGTERM over at its first attach: its
// handler drops every connection, shuts the client down and keeps the
// process running. A call that may do so runs inside this scope, which puts
// the host's dispositions back when it ends. Meanwhile both signals are
// blocked on the calling thread (the client's threads started then inherit
// that), and one that another thread takes where the host had the default
// action is raised again, so that it still ends the process.
class TKeepHostSignals {
public:
    TKeepHostSignals() noexcept;
    ~TKeepHostSignals();
    TKeepHostSignals(const TKeepHostSignals&) = delete;
    TKeepHostSignals& operator=(const TKeepHostSignals&) = delete;

private:
    sigset_t FMask{};
    struct sigaction FHost[2]{};
};

}  // namespace ib
