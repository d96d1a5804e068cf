/*
 * Keeps a second thread waiting on a condition variable for the time allowed; the destructor sets
 * the flag under the mutex, wakes the thread and joins it.
 */
#include "common/Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testing_support {

TAbortingWatchdog::TAbortingWatchdog(int seconds, std::string what) {
    FThread = std::thread([this, seconds, what = std::move(what)] {
        std::unique_lock<std::mutex> lock(FMutex);
        // The predicate is checked before the wait too, so a destructor that gets the mutex first
        // is not missed.
        if (FDone.wait_for(lock, std::chrono::seconds(seconds), [this] { return FFinished; })) return;
        std::fprintf(stderr, "\n*** %s: still running after %d s, a hang; ending the test program\n", what.c_str(),
                     seconds);
        std::fflush(stderr);
        std::abort();
    });
}

TAbortingWatchdog::~TAbortingWatchdog() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FFinished = true;
    }
    FDone.notify_all();
    FThread.join();
}

}  // namespace testing_support
