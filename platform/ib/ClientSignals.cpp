#include "platform/ib/ClientSignals.h"

#include <pthread.h>

#include <cstddef>

namespace ib {

namespace {

const int kSignals[2] = {SIGINT, SIGTERM};
volatile sig_atomic_t g_Arrived[2] = {0, 0};

// Stands in for the default action while the client call runs.
void NoteArrival(int sig) {
    for (std::size_t i = 0; i < 2; ++i)
        if (kSignals[i] == sig) g_Arrived[i] = 1;
}

bool IsDefault(const struct sigaction& a) { return (a.sa_flags & SA_SIGINFO) == 0 && a.sa_handler == SIG_DFL; }

}  // namespace

TKeepHostSignals::TKeepHostSignals() noexcept {
    sigset_t both;
    sigemptyset(&both);
    for (const int sig : kSignals) sigaddset(&both, sig);
    pthread_sigmask(SIG_BLOCK, &both, &FMask);
    for (std::size_t i = 0; i < 2; ++i) {
        sigaction(kSignals[i], nullptr, &FHost[i]);
        g_Arrived[i] = 0;
        if (IsDefault(FHost[i])) {
            struct sigaction note {};
            note.sa_handler = NoteArrival;
            sigemptyset(&note.sa_mask);
            sigaction(kSignals[i], &note, nullptr);
        }
    }
}

TKeepHostSignals::~TKeepHostSignals() {
    for (std::size_t i = 0; i < 2; ++i) sigaction(kSignals[i], &FHost[i], nullptr);
    // Pending on this thread until the mask comes back, then the host's action.
    for (std::size_t i = 0; i < 2; ++i)
        if (g_Arrived[i] != 0) raise(kSignals[i]);
    pthread_sigmask(SIG_SETMASK, &FMask, nullptr);
}

}  // namespace ib
