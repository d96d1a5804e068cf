// Runs of the report through the library's exports, as a host makes them,
// with every window answered from a timer.
#pragma once

#include <string>
#include <vector>

#include "common/Env.h"

namespace memtest {

using testing_support::Env;

struct TRun {
    // What the user does: a year and a quarter (index), or Cancel.
    std::string Year = "2024";
    int QuarterIndex = 1;
    bool Cancel = false;

    // What the run showed.
    bool DialogSeen = false;
    bool WindowShown = false;
    std::vector<std::string> Boxes;
};

// One call of Analiza; the message of the error that left it, "" when none did.
// The texts are handed over as they are (Windows-1250).
std::string RunReport(TRun& run, const std::string& database, const std::string& user,
                      const std::string& password);

}  // namespace memtest
