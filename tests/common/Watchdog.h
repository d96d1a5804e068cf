// Ends the process with a message when a test runs longer than allowed, so
// that a hang shows as a failure and not as a run that never ends. Unlike
// TWatchdog of ModalDriver.h it needs no event loop: it also catches a hang
// inside the client library.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class TAbortingWatchdog {
public:
    TAbortingWatchdog(int seconds, std::string what);
    ~TAbortingWatchdog();
    TAbortingWatchdog(const TAbortingWatchdog&) = delete;
    TAbortingWatchdog& operator=(const TAbortingWatchdog&) = delete;

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FFinished = false;
    std::thread FThread;
};

}  // namespace testing_support
